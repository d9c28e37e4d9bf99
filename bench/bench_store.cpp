// The records store's costs, on SQLite files in a temporary folder. Run by hand:
//   build/bench/bench_store [readings] [parts]  (readings: rows for parts 3 and 4, default
//                                               2592000; parts: which to run, default 12345)
// 1. Storing a complete read of 902 records, new and already held (21 of each), against what
//    it may cost: 2 % of the read's time on the wire, 902 exchanges of 19 + 47 bytes at 115200
//    baud (5.17 s), that is 103 ms.
// 2. One polling step against the in-process simulator with and without a store (median of
//    1000 steps, the steady clock moved 600 ms a step so that the batches are written as in a
//    run; the slowest step, the one that writes a batch, is shown too).
// 3. A month of readings at one a second for one device plus 100 complete reads: one day's
//    readings read back, and the bytes on disk per reading row.
// 4. Opening a file of schema 1 holding the same month of readings: the one-time upgrade.
// 5. Part 1 for a device whose store holds 40 earlier archives of it (36,080 records).
// The Windows build (HALVEX_BENCH_WITHOUT_SIM: no simulator there) has every part but 2;
// bench/windows_link.sh runs it under Wine beside the Linux one.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "bench/BenchTime.h"
#include "connection/PollStep.h"
#include "link/ObjectTable.h"
#include "link/SerialLink.h"
#include "store/StoreSchema.h"
#include "store/StoreRun.h"
#include "tests/store/StoreFixture.h"
#ifndef HALVEX_BENCH_WITHOUT_SIM
#include "tests/support/QuietDevice.h"
#include "tests/support/SimOpener.h"
#endif

namespace {

TArchiveRead FullRead(uint32_t address, int64_t pcTime, int first) {
    TArchiveRead read = ReadOf(address, pcTime, {});
    for (int slot = 1; slot <= 902; ++slot)
        read.Records.push_back({slot, 1, RecordNumber(first + slot)});
    SealRead(read);
    return read;
}

void Report(const std::vector<std::pair<const char*, const TRuns*>>& all) {
    for (const auto& [name, runs] : all)
        std::printf("902-record read stored, %s median %.2f ms, best %.2f ms (%.1f %% of the 103 "
                    "ms allowed), "
                    "processor median %.2f ms\n",
                    name, Median(runs->Wall), runs->Best(), runs->Best() / 103 * 100,
                    Median(runs->Cpu));
}

void ReadBench(const QString& dir) {
    TProblem problem;
    auto store = OpenSqliteStore(dir + "/reads.sqlite", problem);
    TRuns fresh, held;
    for (int i = 0; i < 21; ++i) {
        TArchiveReadStored stored;
        const TArchiveRead read = FullRead(0x100000 + uint32_t(i), 1781500000 + i, 0);
        fresh.Time([&] { store->StoreArchiveRead(read, stored, problem); });
        held.Time([&] { store->StoreArchiveRead(read, stored, problem); });
    }
    Report({{"new: ", &fresh}, {"held:", &held}});
}

void HistoryReadBench(const QString& dir) {
    TProblem problem;
    auto store = OpenSqliteStore(dir + "/history.sqlite", problem);
    TRuns fresh, held;
    for (int i = 0; i < 61; ++i) {
        TArchiveReadStored stored;
        const TArchiveRead read = FullRead(0x200000, 1781600000 + i, 902 * (i + 1));
        if (i < 40) {
            store->StoreArchiveRead(read, stored, problem);
            continue;
        }
        fresh.Time([&] { store->StoreArchiveRead(read, stored, problem); });
        held.Time([&] { store->StoreArchiveRead(read, stored, problem); });
    }
    Report({{"new, 40 archives held before: ", &fresh}, {"held, 40 archives held before:", &held}});
}

#ifndef HALVEX_BENCH_WITHOUT_SIM
int64_t FakeSteady = 0;
int64_t FakeSteadyNow() {
    return FakeSteady;
}

void TickBench(const QString& dir) {
    ComputeEncodedSizes(ObjectTable, ObjectTableCount);
    TSimDevice device(QuietDevice());
    TSimOpener opener(device, 3);
    OpenPort(3);
    SetSteadyFunction(FakeSteadyNow);
    TPollStep step;
    step.SyncClock = false;
    for (bool storing : {false, true}) {
        if (storing) OpenRunStore({false, dir + "/ticks.sqlite"});
        std::vector<double> ticks;
        for (int i = 0; i < 1000; ++i) {
            device.Model().Advance(1.0);
            FakeSteady += 600;
            const auto t0 = Clock::now();
            PollMeasurementStep(step);
            ticks.push_back(Ms(Clock::now() - t0));
        }
        std::printf("polling step %s store: median %.4f ms, slowest %.3f ms\n",
                    storing ? "with a" : "without", Median(ticks),
                    *std::max_element(ticks.begin(), ticks.end()));
    }
    CloseRunStore();
    SetSteadyFunction(nullptr);
    ClosePort();
}
#endif

void MonthBench(const QString& dir, int64_t rows) {
    const QString path = dir + "/month.sqlite";
    TProblem problem;
    auto store = OpenSqliteStore(path, problem);
    const int64_t start = 1781500000;
    auto t0 = Clock::now();
    std::vector<TReadingRow> batch;
    for (int64_t i = 0; i < rows; ++i) {
        batch.push_back({start + i, int(i % 86400), 0.1 + double(i % 97) * 0.001,
                         double(i) * 0.00003, 5.0 + double(i % 7), 0x20, i % 3600});
        if (batch.size() == 3600 || i + 1 == rows) {
            store->StoreReadings(0x03C8FD, batch, {}, problem);
            batch.clear();
        }
    }
    store.reset(); // checkpoints the log into the file
    const double bytes = double(QFileInfo(path).size());
    std::printf("%lld readings stored in %.1f s; %.1f bytes per reading row on disk\n",
                (long long)rows, Ms(Clock::now() - t0) / 1000, bytes / double(rows));
    store = OpenSqliteStore(path, problem);
    for (int r = 0; r < 100; ++r) {
        TArchiveReadStored stored;
        store->StoreArchiveRead(FullRead(0x03C8FD, start + r * 86400 / 4, r * 9), stored, problem);
    }
    TRuns times;
    std::vector<TReadingRow> day;
    for (int i = 0; i < 11; ++i) {
        const int64_t from = start + 86400 * (1 + i * 2);
        times.Time([&] { store->Readings(0x03C8FD, from, from + 86400, day, problem); });
    }
    std::printf("one day of readings (%zu rows) read back: median %.1f ms, best %.1f ms, "
                "processor median %.1f ms\n",
                day.size(), Median(times.Wall), times.Best(), Median(times.Cpu));
}

void UpgradeBench(const QString& dir, int64_t rows) {
    const QString path = dir + "/schema1.sqlite";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "schema1");
        db.setDatabaseName(path);
        TProblem problem;
        int version = 0;
        if (!db.open() || !PrepareSchema(db, true, version, problem, 1)) return;
        QSqlQuery q(db);
        q.exec("INSERT INTO device (address, label, first_seen, last_seen) VALUES ('03C8FD', '', "
               "0, 0)");
        q.exec(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < "
                   "%1) INSERT INTO reading (device_id, pc_time, pc_offset, device_time, "
                   "dose_rate, dose, uncertainty, status, accumulation) SELECT 1, 1781500000 + i, "
                   "0, i % 86400, 0.1 + (i % 97) * 0.001, i * 0.00003, 5.0 + (i % 7), 32, "
                   "i % 3600 FROM n")
                   .arg(rows));
        db.close();
    }
    QSqlDatabase::removeDatabase("schema1");
    TProblem problem;
    const auto t0 = Clock::now();
    auto store = OpenSqliteStore(path, problem);
    std::printf("a file of schema 1 with %lld readings upgraded at open in %.1f s%s\n",
                (long long)rows, Ms(Clock::now() - t0) / 1000, store ? "" : " (failed)");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 2592000;
    const std::string parts = argc > 2 ? argv[2] : "12345";
    if (parts.find('1') != std::string::npos) ReadBench(dir.path());
#ifndef HALVEX_BENCH_WITHOUT_SIM
    if (parts.find('2') != std::string::npos) TickBench(dir.path());
#endif
    if (parts.find('3') != std::string::npos) MonthBench(dir.path(), rows);
    if (parts.find('4') != std::string::npos) UpgradeBench(dir.path(), rows);
    if (parts.find('5') != std::string::npos) HistoryReadBench(dir.path());
    return 0;
}
