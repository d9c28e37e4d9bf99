#include "archive/ArchiveText.h"

#include <QFile>

// Binary, so that the line's own "\r\n" is not doubled on the way out.
bool AppendExportLine(const DecodedRecord& record) {
    const std::string line = ExportLine(record);
    QFile file(QString::fromLatin1(ExportFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const qint64 before = file.size();
    const bool whole = file.write(line.data(), qint64(line.size())) == qint64(line.size()) &&
                       file.flush();
    // Half a line would run into the next one: the file goes back to where the line began.
    if (!whole) file.resize(before);
    file.close();
    return whole && file.error() == QFileDevice::NoError;
}
