#include "base/WholeFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Unbuffered, so that a write the disk refuses fails where it is made: a buffered one fails only
// in the flush at commit(), which for a small file then reported success and left it empty.
bool Write(QSaveFile& file, const QByteArray& content, QString& error) {
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        file.write(content) == content.size() && file.flush() && file.commit())
        return true;
    error = file.fileName() + QStringLiteral(": ") + file.errorString();
    file.cancelWriting();
    return false;
}

} // namespace

bool WriteFileWhole(const std::string& path, const std::string& content, std::string& error) {
    QSaveFile file(QString::fromStdString(path));
    QString reason;
    if (!Write(file, QByteArray::fromStdString(content), reason)) {
        error = reason.toStdString();
        return false;
    }
    error.clear();
    return true;
}

bool WriteFileWholeInPlace(const QString& path, const QByteArray& content, const QByteArray& old,
                           QString& error) {
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (Write(file, content, error)) return true;
    // Written in place, the file was emptied before the write failed: the old content fits
    // where it stood before.
    QFile now(path);
    if (now.exists() && now.open(QIODevice::ReadOnly) && now.readAll() != old) {
        now.close();
        QFile back(path);
        if (back.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) back.write(old);
    }
    return false;
}
