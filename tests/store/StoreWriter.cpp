// Stores complete reads of 902 new records into the store named on the command line, one after
// the other, and says "stored N" after each, until it is killed.
#include "tests/store/StoreFixture.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    TProblem problem;
    auto store = OpenSqliteStore(QString::fromLocal8Bit(argv[1]), problem);
    if (!store) {
        std::fprintf(stderr, "%s\n", problem.English.toUtf8().constData());
        return 1;
    }
    for (int n = 0;; ++n) {
        TArchiveRead read = ReadOf(0x03C8FD, 1781500000 + n, {});
        for (int slot = 1; slot <= 902; ++slot)
            read.Records.push_back({slot, 1, RecordNumber(n * 1000 + slot)});
        SealRead(read);
        TArchiveReadStored stored;
        if (!store->StoreArchiveRead(read, stored, problem)) {
            std::fprintf(stderr, "%s\n", problem.English.toUtf8().constData());
            return 1;
        }
        std::printf("stored %d\n", n + 1);
        std::fflush(stdout);
    }
}
