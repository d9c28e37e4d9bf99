/*
 * Reads the device's archive into the records store and writes CSV, JSON or GPX exports from it,
 * and erases the archive only after a guard agrees. ArchiveRead checks every output path,
 * connects, and hands the slot-by-slot read to ReadWholeArchive, which shows progress on a
 * terminal and keeps what arrived through KeepArchiveRead; the exports are built only afterwards.
 * ArchiveErase drives EraseUnderGuard through three callbacks (Ask, ReadAndKeep, Refused) that
 * share one status variable and one read result, so the exit code comes from whichever step
 * stopped the erase. WriteOutput carries each export here to a file or to standard output.
 */
#include "ctl/CtlSession.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveExport.h"
#include "archive/ArchiveKeep.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveText.h"
#include "archive/ArchiveTransfer.h"
#include "base/FileAccess.h"
#include "base/WholeFile.h"
#include "link/Catalogue.h"

namespace {

// "-" is standard output.
bool IsStandardOutput(const QString& path) {
    return path == QLatin1String("-");
}

// Why `path` cannot be written, found before the read that takes seconds; nothing when it can.
// The file is written through a new file beside it, so its folder must take one.
std::optional<QString> UnwritableOutput(const QString& path) {
    // An empty path means the option was not given, and standard output needs no folder, so
    // neither is checked; CsvFile "" and JsonFile "-" both pass.
    if (path.isEmpty() || IsStandardOutput(path)) return std::nullopt;
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString why;
    // The causes are tried in this order and only the first one found is reported: a missing
    // folder, then a folder given as the file, then permission on an existing file or on the
    // folder that must take the new file.
    if (!folder.isDir())
        why = QStringLiteral("no such folder");
    else if (file.isDir())
        why = QStringLiteral("is a folder");
    else if ((file.exists() && !MayWriteFile(path)) || !FolderTakesFiles(folder.absoluteFilePath()))
        why = QStringLiteral("permission denied");
    else
        return std::nullopt;
    // The result reads, for example, "out/a.csv cannot be written: no such folder".
    return QStringLiteral("%1 cannot be written: %2").arg(path, why);
}

} // namespace

int TCtl::ArchiveRead() {
    // Every output is checked before Connect, so a bad path costs no port open and no long read;
    // the first path that cannot be written ends the command with ExitDeviceFailed.
    for (const QString& path : {Options.CsvFile, Options.JsonFile, Options.GpxFile})
        if (const auto why = UnwritableOutput(path)) {
            PrintError(*why + QStringLiteral("; the archive was not read"));
            return ExitDeviceFailed;
        }
    if (!Connect()) return ExitDeviceFailed;
    TArchiveReadResult result;
    TExportLines lines;
    // A nonzero status means the read stopped early; ReadWholeArchive has already printed why and
    // kept what arrived, so nothing is exported.
    if (const int status = ReadWholeArchive(result, QStringLiteral("nothing written"), lines))
        return status;
    // A trusted read met no damaged answer.
    if (!result.Trusted)
        if (auto text = UntrustedReadText(result.ShiftedFrom, result.Attempts, result.Damaged))
            PrintError(PortName(Port) + ": " + *text);
    int status = ExitOk;
    // A lost-lines text is reported and sets the failing status, but the exports below are still
    // written.
    if (auto text = lines.LostText()) {
        PrintError(*text);
        status = ExitDeviceFailed;
    }
    // The store already kept this read; only the exports are withheld. The message is printed just
    // when some export was asked for, yet the status is ExitDeviceFailed either way.
    if (!result.Trusted && !Options.AcceptErrors) {
        if (!Options.CsvFile.isEmpty() || !Options.JsonFile.isEmpty() || !Options.GpxFile.isEmpty())
            PrintError(QStringLiteral("no CSV, JSON or GPX written from a read that cannot be "
                                      "trusted (--accept-errors writes them anyway)"));
        return ExitDeviceFailed;
    }
    // Built once and handed to every format, so CSV, JSON and GPX are made from the same records.
    const std::vector<TExportRecord> records = ArchiveExportRecords();
    // A failed write only sets the status, so the remaining formats are still attempted and one
    // bad file does not cost the others.
    auto write = [&](const QString& path, const std::string& content) {
        if (!path.isEmpty() && !WriteOutput(path, content)) status = ExitDeviceFailed;
    };
    if (!Options.CsvFile.isEmpty()) write(Options.CsvFile, ArchiveCsv(records));
    if (!Options.JsonFile.isEmpty()) write(Options.JsonFile, ArchiveJson(records));
    if (!Options.GpxFile.isEmpty()) {
        int skipped = 0;
        // ArchiveGpx counts in skipped the records it left out; the warning names that count and
        // the GPX path but does not change the exit status.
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

// Returns ExitOk only when the read completed; otherwise the RequestFailed status, with
// `otherwise` telling what the caller will now not do, such as "nothing written" or "nothing
// erased".
int TCtl::ReadWholeArchive(TArchiveReadResult& result, const QString& otherwise,
                           TExportLines& lines) {
    // Taken before the read starts, so KeepArchiveRead gets the device's record count as it stood
    // then.
    const std::optional<uint32_t> deviceRecords = DeviceRecordsNow();
    const bool terminal = StandardErrorIsTerminal();
    // Holds the last stored count that Progress reported, so a failure message says how far the
    // read got; it stays 0 if Progress never ran.
    int reached = 0;
    TArchiveReadHooks hooks;
    hooks.Progress = [&](int, int stored, int failures) {
        reached = stored;
        // The leading carriage return rewrites one line in place, and the trailing space covers
        // what is left of a longer earlier line; a redirected stderr gets none of it.
        if (terminal)
            std::fprintf(stderr, "\rReading the archive: %d / %d slots, %d failed reads ", stored,
                         ArchiveSlotCount, failures);
    };
    result = ReadArchive(hooks);
    // Ends the progress line so that later messages start on a line of their own.
    if (terminal) std::fputs("\n", stderr);
    // Kept whether trusted or not, or cut short (what arrived intact): the read says which.
    PageCount = KeepArchiveRead(result, deviceRecords, Options.Txt ? &lines : nullptr);
    if (result.Completed) return ExitOk;
    return RequestFailed(QStringLiteral("archive read stopped after %1 of %2 slots (%3 failed "
                                        "reads), %4")
                             .arg(reached)
                             .arg(ArchiveSlotCount)
                             .arg(result.Failures)
                             .arg(otherwise));
}

// Returns ExitOk only for an Erased outcome. For NotSent it returns the status the callbacks left,
// which starts as a failure so that an erase not sent with no callback run still fails.
int TCtl::ArchiveErase() {
    if (!Connect()) return ExitDeviceFailed;
    // --yes was given (the options ask for it): the guard decides the rest.
    int status = ExitDeviceFailed;
    TEraseSteps steps;
    steps.Force = Options.Force;
    steps.Ask = [this](const TEraseCheck& check) {
        // A Clear verdict erases at once; any other erases only with --force, after a warning, and
        // without it the guard is asked to read the archive into the store first.
        if (check.Verdict == TEraseCheck::Clear) return TEraseAnswer::Yes;
        if (Options.Force) {
            PrintError(QStringLiteral("--force: erasing without knowing that the records store "
                                      "holds the device's records (") +
                       check.Why.English + QLatin1Char(')'));
            return TEraseAnswer::Yes;
        }
        PrintError(QStringLiteral("reading the archive into the records store before the erase"));
        return TEraseAnswer::ReadFirst;
    };
    TArchiveReadResult result;
    // The same read and keep as archive read; its status is what a NotSent outcome returns, and
    // its export lines are dropped.
    steps.ReadAndKeep = [&] {
        TExportLines lines;
        status = ReadWholeArchive(result, QStringLiteral("nothing erased"), lines);
        return status == ExitOk;
    };
    // Each refusal ends with ExitDeviceFailed except ReadFailed, which leaves the status the read
    // already set.
    steps.Refused = [&](const TEraseCheck& check, TEraseRefusal where) {
        switch (where) {
        case TEraseRefusal::Unkept:
            PrintError(check.Why.English + QStringLiteral(" (--force erases all the same)"));
            break;
        case TEraseRefusal::ReadFailed: // told by the read, with its status
            return;
        case TEraseRefusal::AfterRead:
            // After a read, an untrusted result is explained first, then why the erase was still
            // refused.
            if (!result.Trusted)
                if (auto text = UntrustedReadText(result.ShiftedFrom, result.Attempts,
                                                  result.Damaged))
                    PrintError(PortName(Port) + ": " + *text);
            PrintError(check.Why.English + QStringLiteral("; nothing erased (--force erases all "
                                                          "the same)"));
            break;
        }
        status = ExitDeviceFailed;
    };
    switch (EraseUnderGuard(steps)) {
    case TEraseOutcome::NotSent:
        return status;
    case TEraseOutcome::Erased:
        return ExitOk;
    case TEraseOutcome::Failed:
        break;
    }
    // The erase request went out and failed; RequestFailed reads the link's state to say how.
    return RequestFailed(QStringLiteral("archive erase"));
}

bool TCtl::WriteOutput(const QString& path, const std::string& content) {
    // Standard output gets the bytes unchanged through PrintBytes, which cannot report a failure,
    // so this branch always counts as written.
    if (path == QLatin1String("-")) {
        PrintBytes(content);
        return true;
    }
    std::string error;
    // QFile::encodeName turns the path into the file system's local encoding before it is handed
    // to WriteFileWhole.
    if (WriteFileWhole(QFile::encodeName(path).toStdString(), content, error)) return true;
    PrintError(QStringLiteral("%1 not written: %2").arg(path, QString::fromStdString(error)));
    return false;
}
