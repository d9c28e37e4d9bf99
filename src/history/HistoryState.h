#pragma once
// What the history window holds between the store's answers; shared by its handler files.
#include "history/HistoryMap.h"
#include "records/HistoryModel.h"
#include "history/HistoryQueries.h"
#include "views/DoseSeries.h"

#include <QObject>
#include <QPoint>
#include <atomic>
#include <limits>
#include <memory>

class THistoryForm;

class THistoryState : public QObject {
  public:
    THistoryState(THistoryForm& form, const QString& storePath);
    THistoryForm& Form;
    THistoryQueries Queries;
    std::vector<TStoredDevice> Devices;
    QString Device; // the chosen device's store name ("03C8FD")
    THistoryPeriod Period;
    std::optional<int> Kind;
    std::vector<TStoredRecord> Stored; // what the export writes
    std::vector<THistoryRecord> Records;
    std::vector<TKindStatistics> Statistics;
    std::vector<TMapPoint> Points;
    TMapSessions Sessions;                             // of the map's points
    std::optional<std::pair<int64_t, int>> MapSession; // the one shown alone: read, page
    // uSv/h, as the device's events last told it
    std::optional<double> RateThreshold;
    std::vector<TStoredEvent> Events; // of the device and period
    // The Events page's filter: one kind, or empty for all.
    QString EventKind;
    std::shared_ptr<TDoseSeries> Readings = std::make_shared<TDoseSeries>();
    // Raised by every new question about the device and period; the jobs of an older one go
    // stale (AskedAfresh) and their answers are dropped.
    std::shared_ptr<std::atomic<int>> Asked = std::make_shared<std::atomic<int>>(0);
    // Following (HistoryFollow.cpp): where what is held ends, so that only newer rows are asked.
    int64_t RecordsMark = std::numeric_limits<int64_t>::min(); // newest first read held
    int64_t EventsMark = std::numeric_limits<int64_t>::min();  // the device's newest event
    TReadingsMark ReadingsMark;
    int ReadingsAsked = -1; // the question whose readings the mark is of (-1: none yet)
    bool Following = false; // a follow question is out
    int Waiting = 0;       // questions not yet answered
    QString ExportNote;    // after an export that left records out
    TProblem Problem; // the last answer's, shown in the status line
};

THistoryState* StateOf(const THistoryForm& form);
// For a job of question `asked`: true once the window asked afresh.
inline THistoryQueries::TStale AskedAfresh(const THistoryState& state, int asked) {
    return [flag = state.Asked, asked] { return *flag != asked; };
}

// HistoryReport.cpp: the chosen unit's service report over the period, to a file the operator
// names, with the remark typed.
void MakeReport(THistoryState& state);
// HistoryFollow.cpp: while the period is open at its end, asks every few seconds for what the
// store gained since and adds it. `refresh` reads the devices and everything afresh (a device
// appeared where none was chosen).
void StartFollowing(THistoryState& state, std::function<void()> refresh);
// The records' mark after a full answer: the newest read whose records are held.
void MarkHeld(THistoryState& state);

// HistoryTables.cpp: the four tables from the state, in the operator's language.
void FillDevices(THistoryState& state);
void FillRecords(THistoryState& state);
void FillEvents(THistoryState& state);
// HistoryView.cpp: the status line below the pages.
void ShowStatus(THistoryState& state);

// HistoryCharts.cpp: the three charts from the state, their tooltips and PNG menus.
void PrepareHistoryCharts(THistoryState& state);
// Without `automaticView` a chart the operator zoomed or panned keeps its view.
void DrawRecordsChart(THistoryState& state, bool automaticView = true);
void DrawReadingsChart(THistoryState& state, bool automaticView);
void DrawMap(THistoryState& state);
// HistoryChartsMap.cpp: the map's tooltip, scale bar and session choice.
void PrepareMap(THistoryState& state);
// The tooltip at `pos` (the chart's pixels): every record at the spot nearest to it, as a track
// walked twice puts several there.
QString MapTip(const THistoryState& state, const QPoint& pos);
// Kind and unit texts in the operator's language.
QString KindText(MeasurementKind kind);
QString UnitText(MeasurementKind kind);
QString LocalTimeText(int64_t utcSeconds);
// A record's own date and time fields, "15.06.2026 10:00:00".
QString RecordTimeText(const DecodedRecord& record);
