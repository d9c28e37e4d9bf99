#pragma once
// Every text the archive writes: the export file's line, the table's cells, the statistics and
// the headers in the operator's language.
#include "archive/ArchiveRecords.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

// The export line of one slot, CR LF included: "H:M:S value kind[ Lat: x Long: y]", numbers as
// printf's %g writes them with "." whatever the locale.
std::string ExportLine(const DecodedRecord& record);
// Appends the line to archive.txt in the current directory, opening and closing the file for
// it. A line that cannot be written whole is taken back and false returned: the file loses that
// line and nothing else, and the read goes on.
bool AppendExportLine(const DecodedRecord& record);
// The per-slot action of a read's scan: appends each line, and counts those not written so
// that the operator is told once per read.
struct TExportLines {
    int NotWritten = 0;
    TSlotAction Action();
    // How many lines archive.txt did not get; nothing when it got them all.
    std::optional<QString> LostText() const;
};
extern const char* const ExportFileName;

// "HH:MM:SS DD/MM/YY", each field at least two digits.
QString TimeStampText(const DecodedRecord& record);
// Fixed point with three decimals and the operator's separator; exponent form beyond 6 digits.
QString ArchiveValueText(double value);
// Whether a value cell's text reads above the threshold (text as ArchiveValueText writes it).
bool ValueTextAbove(const QString& text, float threshold);

// The texts below follow LanguageIndex: nothing for an index other than 0 or 1.
std::optional<QString> WorkingTimeText(const TWorkingTime& w);
// Column-2 header of the record table for a kind.
std::optional<QString> KindHeader(MeasurementKind kind);
// The one message after a read that met damaged answers; `slotNumbers` are 1..902.
std::optional<QString> DamagedAnswersText(const std::vector<int>& slotNumbers);
// The message after a complete read that cannot be trusted: `attempts` reads from the start all
// met a failed exchange, and from slot `shiftedFrom` on the numbering may be shifted. The
// damaged answers of the kept read, if any, follow on a line of their own.
std::optional<QString> UntrustedReadText(int shiftedFrom, int attempts,
                                         const std::vector<int>& damaged);
