// The history window against a month of readings at one a second (2 592 000 rows) and 100
// complete reads of 902 records. Run by hand:
//   build/bench/bench_history [readings]        (default 2592000)
// 1. The biggest questions on their own: the month's readings read a day at a time, whole and as
//    times and dose rates only; read into the chart's series on one connection and in two halves
//    at once over two (as the window reads them); every record of the device (median of 3).
// 2. The window opened with "All": the time until every answer is drawn, and the longest the
//    main thread's event loop was held up meanwhile (what the operator would feel as a freeze).
// 3. The readings chart drawn from the loaded month (the envelope and the replot, median of 11).
// 4. The window following for fourteen seconds while another connection adds five readings a
//    second at a time and one complete read: what it added, and the longest the event loop was
//    held up meanwhile.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <qcustomplot.h>
#include <thread>

#include "app/Wiring.h"
#include "base/Clock.h"
#include "bench/BenchTime.h"
#include "history/HistoryQueries.h"
#include "history/HistoryState.h"
#include "history/HistoryView.h"
#include "store/StoreRun.h"
#include "tests/store/StoreFixture.h"
#include "ui/Forms.h"
#include "ui/HistoryForm.h"
#include "views/DoseSeries.h"

namespace {

constexpr uint32_t Address = 0x03C8FD;
constexpr int64_t Start = 1781500000;
int64_t End = Start;
int64_t Now() {
    return End;
}

void Fill(const QString& path, int64_t rows) {
    TProblem problem;
    auto store = OpenSqliteStore(path, problem);
    std::vector<TReadingRow> batch;
    for (int64_t i = 0; i < rows; ++i) {
        batch.push_back({Start + i, int(i % 86400), 0.1 + double(i % 97) * 0.001,
                         double(i) * 0.00003, 5.0 + double(i % 7), 0x20, i % 3600});
        if (batch.size() == 3600 || i + 1 == rows) {
            store->StoreReadings(Address, batch, {}, problem);
            batch.clear();
        }
    }
    for (int r = 0; r < 100; ++r) {
        TArchiveRead read = ReadOf(Address, Start + r * 86400 / 4, {});
        for (int slot = 1; slot <= 902; ++slot)
            read.Records.push_back({slot, 1, RecordNumber(r * 9 + slot)});
        SealRead(read);
        TArchiveReadStored stored;
        store->StoreArchiveRead(read, stored, problem);
    }
}

void Queries(const QString& path, int64_t rows) {
    TProblem problem;
    auto store = OpenSqliteStore(path, problem);
    std::vector<double> rowsOnly, ratesOnly, readings, halves, cpu, records;
    std::vector<TRatePoint> rates;
    TDoseSeries series;
    std::vector<TStoredRecord> stored;
    std::vector<TReadingRow> day;
    TRecordFilter all;
    all.Address = Address;
    TStoreThread second([&path](TProblem& p) { return OpenSqliteStore(path, p); }, "second");
    for (int i = 0; i < 3; ++i) {
        auto t0 = Clock::now();
        for (int64_t from = Start; from < Start + rows; from += 86400)
            store->Readings(Address, from, from + 86400, day, problem);
        rowsOnly.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        for (int64_t from = Start; from < Start + rows; from += 86400)
            store->DoseRates(Address, from, from + 86400, rates, problem);
        ratesOnly.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        const std::clock_t c0 = std::clock();
        LoadReadings(*store, Address, Start, Start + rows, series, problem);
        readings.push_back(Ms(Clock::now() - t0));
        // On a machine shared with other work the wall time says little; the processor time
        // this process took does not depend on what else runs.
        cpu.push_back(double(std::clock() - c0) * 1000 / CLOCKS_PER_SEC);
        t0 = Clock::now();
        LoadReadings(*store, Address, Start, Start + rows, series, problem, {}, &second);
        halves.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        store->Records(all, stored, problem);
        records.push_back(Ms(Clock::now() - t0));
    }
    std::printf("readings of the month read a day at a time, rows only: median %.0f ms; "
                "times and dose rates only: median %.0f ms\n",
                Median(rowsOnly), Median(ratesOnly));
    std::printf("readings of the month (%zu points) into the series: median %.0f ms "
                "(processor time %.0f ms)\n",
                series.Size(), Median(readings), Median(cpu));
    std::printf("the same in two halves at once over two connections: median %.0f ms\n",
                Median(halves));
    std::printf("every record of the device (%zu): median %.0f ms\n", stored.size(),
                Median(records));
}

// Runs the event loop, asleep between events as the program's is, until the window has every
// answer: a loop spinning on processEvents() would take a processor from the window's readers.
void WaitForAnswers(THistoryForm& window) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!HistoryBusy(window)) loop.quit();
    });
    check.start(1);
    loop.exec();
}

void Window(const QString& path) {
    OpenRunStore({false, path});
    TForm1 form;
    WireMainWindow(form);
    form.Timer1->stop();
    form.Timer2->stop();
    History1Click(form);
    THistoryForm* window = HistoryWindow(form);
    WaitForAnswers(*window);

    // The longest time between two turns of the event loop while the window loads everything.
    QElapsedTimer total, turn;
    qint64 longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, turn.restart()); });
    beat.start(1);
    total.start();
    turn.start();
    window->AllButton->click();
    WaitForAnswers(*window);
    window->ReadingsChart->replot();
    const qint64 loaded = total.elapsed();
    beat.stop();
    std::printf("window, \"All\": every answer drawn after %lld ms; the main window's event loop "
                "held up at most %lld ms\n",
                (long long)loaded, (long long)longest);

    std::vector<double> draws;
    for (int i = 0; i < 11; ++i) {
        const auto t0 = Clock::now();
        DrawReadingsChart(*StateOf(*window), true);
        window->ReadingsChart->replot();
        draws.push_back(Ms(Clock::now() - t0));
    }
    std::printf("readings chart of the month drawn: median %.1f ms\n", Median(draws));

    THistoryState& state = *StateOf(*window);
    const size_t readingsBefore = state.Readings->Size(), recordsBefore = state.Records.size();
    std::thread writer([&path] {
        TProblem p;
        auto other = OpenSqliteStore(path, p);
        int64_t t = End;
        for (int step = 0; step < 12; ++step) {
            std::vector<TReadingRow> batch;
            for (int i = 0; i < 5; ++i, ++t)
                batch.push_back({t, int(t % 86400), 0.2, 1.0, 5.0, 0x20, 1});
            other->StoreReadings(Address, batch, {}, p);
            if (step == 6) {
                TArchiveRead read = ReadOf(Address, t, {});
                for (int slot = 1; slot <= 902; ++slot)
                    read.Records.push_back({slot, 1, RecordNumber(100 * 9 + slot)});
                SealRead(read);
                TArchiveReadStored stored;
                other->StoreArchiveRead(read, stored, p);
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    longest = 0;
    turn.restart();
    beat.start(1);
    QEventLoop following;
    QTimer::singleShot(14000, &following, &QEventLoop::quit);
    following.exec();
    beat.stop();
    writer.join();
    std::printf("following for 14 s: %zu readings and %zu records added; the main window's event "
                "loop held up at most %lld ms\n",
                state.Readings->Size() - readingsBefore, state.Records.size() - recordsBefore,
                (long long)longest);
    delete window;
    CloseRunStore();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 2592000;
    End = Start + rows;
    SetNowFunction(Now);
    QTemporaryDir dir;
    const QString path = dir.path() + "/month.sqlite";
    auto t0 = Clock::now();
    Fill(path, rows);
    std::printf("%lld readings and 100 reads stored in %.1f s\n", (long long)rows,
                Ms(Clock::now() - t0) / 1000);
    Queries(path, rows);
    Window(path);
    return 0;
}
