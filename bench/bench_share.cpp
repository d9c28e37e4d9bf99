// Pushing to the shared store, on a PostgreSQL server of the benchmark's own over its Unix
// socket. Run by hand:
//   build/bench/bench_share [readings]        (readings: rows for part 2, default 2592000)
// 1. One complete 902-record read pushed from a PC's store (median of 11, a new read each time).
// 2. A month of readings at one a second pushed at once: rows per second, and the peak memory
//    of the push above what the process held before it.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchTime.h"
#include "store/Store.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/PgServer.h"

namespace {

// Resident memory in kB: now, or the peak since ResetPeak().
long Memory(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ')[0].toLong();
    return -1;
}

void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int readings = argc > 1 ? std::atoi(argv[1]) : 2592000;
    TPgServer server;
    if (!server.Running() || !server.CreateDatabase("bench")) {
        std::fprintf(stderr, "bench_share: %s\n", server.Why().toLocal8Bit().constData());
        return 1;
    }
    QTemporaryDir dir;
    const QString pc = dir.filePath("pc.sqlite"), month = dir.filePath("month.sqlite");
    TProblem problem;
    TPushCounts counts;
    std::vector<double> times;
    for (int i = 0; i < 11; ++i) {
        {
            auto store = OpenSqliteStore(pc, problem);
            TArchiveRead read = ReadOf(0x03C8FD, 1781500000 + i * 60, {});
            for (int slot = 1; slot <= 902; ++slot)
                read.Records.push_back({slot, 1, RecordNumber(i * 902 + slot)});
            SealRead(read);
            TArchiveReadStored stored;
            store->StoreArchiveRead(read, stored, problem);
        }
        const auto t0 = Clock::now();
        if (!PushToShare(pc, server.Url("bench"), counts, problem)) {
            std::fprintf(stderr, "bench_share: %s\n", problem.English.toLocal8Bit().constData());
            return 1;
        }
        times.push_back(Ms(Clock::now() - t0));
    }
    std::printf("902-record read pushed: median %.1f ms (%lld rows sent)\n", Median(times),
                static_cast<long long>(counts.Sent));

    {
        auto store = OpenSqliteStore(month, problem);
        std::vector<TReadingRow> rows;
        for (int i = 0; i < readings; ++i) {
            rows.push_back(
                {1781500000 + i, i % 86400, 0.1 + i % 7 * 0.01, 1.0 + i * 1e-4, 20, 0, i});
            if (rows.size() == 100000 || i + 1 == readings) {
                store->StoreReadings(0x03C8FD, rows, {}, problem);
                rows.clear();
            }
        }
    }
    const long before = Memory("VmRSS:");
    ResetPeak();
    const auto t0 = Clock::now();
    if (!PushToShare(month, server.Url("bench"), counts, problem)) {
        std::fprintf(stderr, "bench_share: %s\n", problem.English.toLocal8Bit().constData());
        return 1;
    }
    const double seconds = Ms(Clock::now() - t0) / 1000;
    std::printf("%d readings pushed in %.1f s: %.0f rows/s; peak memory %ld kB above the %ld kB "
                "before\n",
                readings, seconds, double(counts.Sent) / seconds, Memory("VmHWM:") - before,
                before);
    return 0;
}
