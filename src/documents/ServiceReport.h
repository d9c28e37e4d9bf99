#pragma once
// The service report of one unit over a period: what the records store knows of it, gathered
// once, and written as HTML or as an A4 PDF (fonts embedded, pages numbered) in the operator's
// language. No widgets: the history window and halvexctl share it.
#include "records/HistoryModel.h"
#include "store/Store.h"

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// An alarm from its start to its end (none while it lasted when the period ended).
struct TReportAlarm {
    QString Alarm; // dose_rate, dose
    int64_t Start = 0;
    std::optional<int64_t> End;
    QString Details;                    // what the event said besides (highest value, threshold)
    std::optional<TServiceEvent> Whole; // the event, when one event holds the whole episode
};

struct TReportData {
    TStoredDevice Device;
    uint32_t Address = 0;
    std::optional<int64_t> From, To;    // the period asked for (UTC seconds), open ends
    int64_t SpanFrom = 0, SpanTo = 0;   // the period's PC time: open ends at first and last seen
    std::vector<TStoredRecord> Records; // whose record time lies in the period
    std::vector<THistoryRecord> History;
    std::vector<TKindStatistics> Statistics;
    std::vector<TStoredEvent> Events; // the unit's, in the period, oldest first
    std::vector<TReportAlarm> Alarms;
    std::vector<TStoredRead> Reads;
    std::vector<TBatteryRow> Batteries;
    std::vector<TRatePoint> Rates;
    QString Fingerprint;
    // Who made it, where and when.
    QString Pc, Operator, Version, Remark;
    int64_t MadeAt = 0;
    bool English = false;
};

// Everything the store holds of the unit at `address` for the period. False with the problem
// when the store failed or knows no unit at that address.
bool GatherReport(TRecordsStore& store, uint32_t address, std::optional<int64_t> from,
                  std::optional<int64_t> to, TReportData& out, TProblem& problem);
// The operator: [Halvex] Operator= in prog.ini (the current folder's), else the system user.
QString ReportOperator();

// Alarm events paired into episodes, per alarm in the order they began.
std::vector<TReportAlarm> ReportAlarms(const std::vector<TStoredEvent>& events);

// The report's pictures: the dose-rate chart of the period and the map of the records' places
// (a null image when no record has one).
struct TReportPictures {
    QImage Chart, Map;
};
TReportPictures ReportPictures(const TReportData& data);

// The report as HTML; pictures by `chartSource` and `mapSource` (a file's data URL, or the
// names a QTextDocument resolves).
QString ReportHtml(const TReportData& data, const QString& chartSource, const QString& mapSource);
// The whole HTML file, pictures inside it.
QByteArray ReportHtmlFile(const TReportData& data, const TReportPictures& pictures);
// The PDF file. Needs a QGuiApplication (fonts).
QByteArray ReportPdfFile(const TReportData& data, const TReportPictures& pictures);
