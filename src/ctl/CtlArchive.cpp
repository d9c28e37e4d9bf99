#include "ctl/CtlSession.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/ArchiveExport.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveText.h"
#include "archive/ArchiveTransfer.h"
#include "base/WholeFile.h"
#include "link/Catalogue.h"
#include "publish/PublishSession.h"
#include "store/StoreSession.h"

namespace {

// "-" is standard output.
bool IsStandardOutput(const QString& path) {
    return path == QLatin1String("-");
}

// Why `path` cannot be written, found before the read that takes seconds; nothing when it can.
// The file is written through a new file beside it, so its folder must take one.
std::optional<QString> UnwritableOutput(const QString& path) {
    if (path.isEmpty() || IsStandardOutput(path)) return std::nullopt;
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const QByteArray folderName = QFile::encodeName(folder.absoluteFilePath());
    QString why;
    if (!folder.isDir())
        why = QStringLiteral("no such folder");
    else if (file.isDir())
        why = QStringLiteral("is a folder");
    else if ((file.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0) ||
             ::access(folderName.constData(), W_OK | X_OK) != 0)
        why = QStringLiteral("permission denied");
    else
        return std::nullopt;
    return QStringLiteral("%1 cannot be written: %2").arg(path, why);
}

} // namespace

int TCtl::ArchiveRead() {
    for (const QString& path : {Options.CsvFile, Options.JsonFile, Options.GpxFile})
        if (const auto why = UnwritableOutput(path)) {
            PrintError(*why + QStringLiteral("; the archive was not read"));
            return ExitDeviceFailed;
        }
    if (!Connect()) return ExitDeviceFailed;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    int reached = 0;
    TArchiveReadHooks hooks;
    hooks.Progress = [&](int position, int stored, int failures) {
        reached = stored;
        if (terminal)
            std::fprintf(stderr, "\rReading the archive: %d / %d slots, %d failed reads ", stored,
                         ArchiveSlotCount, failures);
        (void)position;
    };
    const TArchiveReadResult result = ReadArchive(hooks);
    if (terminal) std::fputs("\n", stderr);
    if (!result.Completed) {
        // What arrived intact is kept, the read marked incomplete.
        StoreArchiveCopy(result);
        return RequestFailed(QStringLiteral("archive read stopped after %1 of %2 slots (%3 "
                                            "failed reads), nothing written")
                                 .arg(reached)
                                 .arg(ArchiveSlotCount)
                                 .arg(result.Failures));
    }
    // A trusted read met no damaged answer.
    if (!result.Trusted)
        if (auto text = UntrustedReadText(result.ShiftedFrom, result.Attempts, result.Damaged))
            PrintError(PortName(Port) + ": " + *text);

    // The same pass as the archive tab after a complete read: pages, and archive.txt's lines.
    TExportLines lines;
    PageCount = ScanArchive(1, Options.Txt ? lines.Action() : TSlotAction(), {}).PageCount;
    // Kept in the records store whether trusted or not: the read says which.
    StoreArchiveCopy(result);
    if (result.Trusted) PublishArchive();
    int status = ExitOk;
    if (auto text = lines.LostText()) {
        PrintError(*text);
        status = ExitDeviceFailed;
    }
    if (!result.Trusted && !Options.AcceptErrors) {
        if (!Options.CsvFile.isEmpty() || !Options.JsonFile.isEmpty() || !Options.GpxFile.isEmpty())
            PrintError(QStringLiteral("no CSV, JSON or GPX written from a read that cannot be "
                                      "trusted (--accept-errors writes them anyway)"));
        return ExitDeviceFailed;
    }
    const std::vector<TExportRecord> records = ArchiveExportRecords();
    auto write = [&](const QString& path, const std::string& content) {
        if (!path.isEmpty() && !WriteOutput(path, content)) status = ExitDeviceFailed;
    };
    if (!Options.CsvFile.isEmpty()) write(Options.CsvFile, ArchiveCsv(records));
    if (!Options.JsonFile.isEmpty()) write(Options.JsonFile, ArchiveJson(records));
    if (!Options.GpxFile.isEmpty()) {
        int skipped = 0;
        const std::string gpx = ArchiveGpx(records, skipped);
        if (skipped > 0)
            PrintError(QStringLiteral("%1 records with coordinates left out of %2: impossible "
                                      "date or coordinates")
                           .arg(skipped)
                           .arg(Options.GpxFile));
        write(Options.GpxFile, gpx);
    }
    return status;
}

int TCtl::ArchiveErase() {
    if (!Connect()) return ExitDeviceFailed;
    // With a records store, the device's record count read now says whether the store holds
    // every record the erase would take.
    std::optional<uint32_t> deviceRecords;
    std::optional<int64_t> missing;
    if (RecordsStore) {
        if (!Read(Obj::MeasurementData)) return RequestFailed(QStringLiteral("measurement read"));
        deviceRecords = MeasurementData.RecordCount;
        missing = RecordsNotInStore(*deviceRecords);
        if (missing.value_or(0) > 0 && !Options.Force) {
            PrintError(UnstoredRecordsText(*missing, true) +
                       QStringLiteral(" (--force erases them all the same)"));
            return ExitDeviceFailed;
        }
    }
    const bool erased = EraseArchive();
    StoreEraseEvent(erased, deviceRecords, missing);
    return erased ? ExitOk : RequestFailed(QStringLiteral("archive erase"));
}

bool TCtl::WriteOutput(const QString& path, const std::string& content) {
    if (path == QLatin1String("-")) {
        Print(QString::fromStdString(content));
        return true;
    }
    std::string error;
    if (WriteFileWhole(QFile::encodeName(path).toStdString(), content, error)) return true;
    PrintError(QStringLiteral("%1 not written: %2").arg(path, QString::fromStdString(error)));
    return false;
}
