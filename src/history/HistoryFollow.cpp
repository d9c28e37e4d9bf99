// The history window following the store: while its period is open at the end, every few
// seconds one question on the store's thread asks for what came since the marks of what is held
// (devices whole, records of newer reads, events of the last hour, readings after the last one)
// and the answer adds it. The decoding and statistics of a changed record list are made on the
// store's thread too, so that the main window only swaps them in.
#include "history/HistoryState.h"

#include <QApplication>
#include <QDateTime>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <numeric>

#include "base/Clock.h"
#include "ui/HistoryForm.h"

namespace {

constexpr int FollowMs = 2000;
// Events are asked for back this far from the newest held: one may be stored some time after
// its own time (an alarm once it is over).
constexpr int64_t EventsLookBack = 3600;

struct TFollowNews {
    std::vector<TStoredDevice> Devices;
    bool RecordsChanged = false;
    std::vector<TStoredRecord> Stored;
    std::vector<THistoryRecord> Records;
    std::vector<TKindStatistics> Statistics;
    std::vector<TMapPoint> Points;
    bool EventsChanged = false;
    std::vector<TStoredEvent> Events;
    std::optional<int64_t> EventsTop; // the device's newest event
    std::vector<TRatePoint> Rates;
    TReadingsMark Mark;
};

bool OpenEnded(const THistoryPeriod& period) {
    return !period.To || *period.To >= QDateTime::fromSecsSinceEpoch(NowSeconds()).date();
}

bool SameDevices(const std::vector<TStoredDevice>& a, const std::vector<TStoredDevice>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const TStoredDevice& x, const TStoredDevice& y) {
            return x.Address == y.Address && x.Label == y.Label && x.Addresses == y.Addresses &&
                   x.LastSeen == y.LastSeen && x.Records == y.Records &&
                   x.LastCompleteRead == y.LastCompleteRead &&
                   x.LastClockOffset == y.LastClockOffset &&
                   x.BatteryCondition[0] == y.BatteryCondition[0] &&
                   x.BatteryCondition[1] == y.BatteryCondition[1];
        });
}

bool SameEvent(const TStoredEvent& a, const TStoredEvent& b) {
    return a.Event.PcTime == b.Event.PcTime && a.Event.Kind == b.Event.Kind &&
           a.Event.Ok == b.Event.Ok && a.Event.Details == b.Event.Details;
}

// The held records of older reads with the newer reads' records, in time order (records without
// a possible date last), decoded.
void MergeRecords(std::vector<TStoredRecord> held, int64_t mark, std::vector<TStoredRecord> fresh,
                  TFollowNews& news) {
    held.erase(std::remove_if(held.begin(), held.end(),
                              [mark](const TStoredRecord& r) { return r.FirstRead >= mark; }),
               held.end());
    held.insert(held.end(), std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
    std::vector<THistoryRecord> records = HistoryRecords(held);
    std::vector<size_t> order(held.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&records](size_t a, size_t b) {
        const auto& x = records[a].Key;
        const auto& y = records[b].Key;
        return x && (!y || *x < *y);
    });
    for (const size_t i : order) {
        news.Stored.push_back(std::move(held[i]));
        news.Records.push_back(std::move(records[i]));
    }
    news.Statistics = KindStatistics(news.Records);
    news.Points = MapPoints(news.Records);
    news.RecordsChanged = true;
}

void Follow(THistoryState& s, const std::function<void()>& refresh) {
    if (s.Following || s.Waiting > 0 || !s.Form.isVisible() || !OpenEnded(s.Period)) return;
    const int asked = *s.Asked;
    const std::optional<uint32_t> address = AddressOf(s.Device);
    TRecordFilter filter;
    if (address) {
        filter = RecordFilterOf(*address, s.Period, s.Kind);
        filter.FirstReadFrom = s.RecordsMark;
    }
    const int64_t eventsSince = s.EventsMark == std::numeric_limits<int64_t>::min()
                                    ? s.EventsMark
                                    : s.EventsMark - EventsLookBack;
    std::vector<TStoredEvent> heldEvents;
    for (const TStoredEvent& e : s.Events)
        if (e.Event.PcTime >= eventsSince) heldEvents.push_back(e);
    const bool readings = s.ReadingsAsked == asked;
    auto news = std::make_shared<TFollowNews>();
    news->Mark = s.ReadingsMark;
    s.Following = true;
    const TEventFilter eventsFilter{
        address, std::max(eventsSince, PeriodStart(s.Period).value_or(eventsSince)),
        PeriodEnd(s.Period)};
    s.Queries.Ask(
        [news, address, filter, held = s.Stored, mark = s.RecordsMark, eventsFilter,
         heldEvents = std::move(heldEvents), readings,
         to = PeriodEnd(s.Period).value_or(std::numeric_limits<int64_t>::max())](
            TRecordsStore* store, TProblem& problem,
            const THistoryQueries::TStale& stale) mutable {
            if (!store || !store->Devices(news->Devices, problem) || !address || stale()) return;
            std::vector<TStoredRecord> fresh;
            if (!store->Records(filter, fresh, problem) || stale()) return;
            const auto again = std::count_if(held.begin(), held.end(),
                                             [mark](const auto& r) { return r.FirstRead >= mark; });
            if (fresh.size() != size_t(again))
                MergeRecords(std::move(held), mark, std::move(fresh), *news);
            std::vector<TStoredEvent> events;
            if (stale() || !store->Events(events, problem, eventsFilter)) return;
            if (!events.empty()) news->EventsTop = events.back().Event.PcTime;
            if (!std::equal(events.begin(), events.end(), heldEvents.begin(), heldEvents.end(),
                            SameEvent)) {
                news->EventsChanged = true;
                news->Events = std::move(events);
            }
            if (readings && !stale())
                NewerRates(*store, *address, news->Mark, to, news->Rates, problem);
        },
        &s,
        [&s, news, asked, eventsSince, refresh](const TProblem& problem) {
            s.Following = false;
            if (asked != *s.Asked || s.Waiting > 0) return; // the window asked afresh meanwhile
            if (!problem.Empty()) {
                s.Problem = problem;
                ShowStatus(s);
                return;
            }
            // A label being typed is not thrown away: the devices wait for the next question.
            const QWidget* focus = QApplication::focusWidget();
            const bool editing = focus && focus != s.Form.DevicesView &&
                                 s.Form.DevicesView->isAncestorOf(focus);
            if (!editing && !SameDevices(news->Devices, s.Devices)) {
                const bool chosenThere =
                    std::any_of(news->Devices.begin(), news->Devices.end(),
                                [&s](const TStoredDevice& d) { return d.Address == s.Device; });
                if (!chosenThere) return refresh(); // a first device, or the chosen one moved
                s.Devices = std::move(news->Devices);
                FillDevices(s);
            }
            if (news->RecordsChanged) {
                s.Stored = std::move(news->Stored);
                s.Records = std::move(news->Records);
                s.Statistics = std::move(news->Statistics);
                s.Points = std::move(news->Points);
                FillRecords(s);
                DrawRecordsChart(s, false);
                DrawMap(s);
            }
            if (news->EventsChanged) {
                s.Events.erase(std::remove_if(s.Events.begin(), s.Events.end(),
                                              [eventsSince](const TStoredEvent& e) {
                                                  return e.Event.PcTime >= eventsSince;
                                              }),
                               s.Events.end());
                s.Events.insert(s.Events.end(), news->Events.begin(), news->Events.end());
                // A settings write may have moved the threshold the map's colours go by.
                if (const auto threshold = RateThresholdOf(news->Events, s.Device);
                    threshold && threshold != s.RateThreshold) {
                    s.RateThreshold = threshold;
                    DrawMap(s);
                }
                FillEvents(s);
            }
            if (news->RecordsChanged) MarkHeld(s);
            if (news->EventsTop) s.EventsMark = std::max(s.EventsMark, *news->EventsTop);
            if (!news->Rates.empty()) {
                AppendRates(news->Rates, *s.Readings);
                DrawReadingsChart(s, false);
            }
            s.ReadingsMark = news->Mark;
            ShowStatus(s);
        },
        AskedAfresh(s, asked));
}

} // namespace

void MarkHeld(THistoryState& s) {
    s.RecordsMark = std::numeric_limits<int64_t>::min();
    for (const TStoredRecord& r : s.Stored)
        s.RecordsMark = std::max(s.RecordsMark, r.FirstRead);
}

void StartFollowing(THistoryState& s, std::function<void()> refresh) {
    auto* timer = new QTimer(&s);
    timer->setInterval(FollowMs);
    QObject::connect(timer, &QTimer::timeout, &s,
                     [&s, refresh = std::move(refresh)] { Follow(s, refresh); });
    timer->start();
}
