// Publishing to MQTT, against a mosquitto broker the benchmark starts on 127.0.0.1. Run by hand:
//   build/bench/bench_publish
// 1. One polling step against the in-process simulator without and with publishing (median of
//    1000 steps each, in turns of 100 so that both meet the same machine): the publishing
//    step may cost at most 0.5 ms more.
// 2. A store holding one complete read of 902 records: from asking for the archive to be
//    published until the broker confirmed every record (QoS 1) and the marks are in the store;
//    at most 1 s.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "bench/BenchTime.h"
#include "connection/PollStep.h"
#include "link/Link.h"
#include "link/ObjectTable.h"
#include "link/SerialLink.h"
#include "publish/PublishSession.h"
#include "store/StoreRun.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/MqttBroker.h"
#include "tests/support/QuietDevice.h"
#include "tests/support/SimOpener.h"

namespace {

bool Publish(const TMqttBroker& broker) {
    QString error;
    if (!OpenRunPublisher({broker.Url(), QString()}, error)) {
        std::fprintf(stderr, "bench_publish: %s\n", error.toLocal8Bit().constData());
        return false;
    }
    return Eventually([] { return PublisherConnected(); });
}

void TickBench(const TMqttBroker& broker) {
    ComputeEncodedSizes(ObjectTable, ObjectTableCount);
    TSimDevice device(QuietDevice());
    TSimOpener opener(device, 3);
    OpenPort(3);
    TPollStep step;
    step.SyncClock = false;
    std::vector<double> ticks[2];
    for (int turn = 0; turn < 20; ++turn) {
        const bool publishing = turn % 2 == 1;
        if (publishing && !Publish(broker)) return;
        for (int i = 0; i < 100; ++i) {
            device.Model().Advance(1.0);
            const auto t0 = Clock::now();
            PollMeasurementStep(step);
            ticks[publishing].push_back(Ms(Clock::now() - t0));
        }
        CloseRunPublisher(1000);
    }
    const double without = Median(ticks[0]), with = Median(ticks[1]);
    std::printf("polling step without publishing: median %.4f ms; with: median %.4f ms; "
                "difference %.4f ms (allowed 0.5 ms)\n",
                without, with, with - without);
    ClosePort();
}

void ArchiveBench(const TMqttBroker& broker, const QString& dir) {
    const uint32_t address = 0x03C8FD;
    Link.DeviceAddress[0] = 0x03;
    Link.DeviceAddress[1] = 0xC8;
    Link.DeviceAddress[2] = 0xFD;
    if (!OpenRunStore({false, dir + "/archive.sqlite"})) return;
    TArchiveRead read = ReadOf(address, 1781500000, {});
    for (int slot = 1; slot <= 902; ++slot)
        read.Records.push_back({slot, 1, RecordNumber(slot)});
    SealRead(read);
    TArchiveReadStored stored;
    TProblem problem;
    RecordsStore->StoreArchiveRead(read, stored, problem);
    TMqttSubscriber subscriber(broker.Port);
    Eventually([&] { return subscriber.Subscribed() >= 1; });
    if (!Publish(broker)) return;
    const auto t0 = Clock::now();
    PublishArchive();
    Eventually([] { return PublishedArchiveRecords() >= 902; }, 1, 60000);
    const double confirmed = Ms(Clock::now() - t0);
    CloseRunPublisher(5000); // the last marks are written before the thread ends
    const double marked = Ms(Clock::now() - t0);
    Eventually([&] { return subscriber.On("halvex/03C8FD/archive").size() >= 902; });
    std::printf("902 archive records: confirmed by the broker after %.1f ms, marked in the store "
                "and the connection closed after %.1f ms (allowed 1000 ms); the subscriber got "
                "%zu\n",
                confirmed, marked, subscriber.On("halvex/03C8FD/archive").size());
    CloseRunStore();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TMqttBroker broker;
    if (!broker.Start()) {
        std::fprintf(stderr, "bench_publish: %s\n", broker.Why().toLocal8Bit().constData());
        return 1;
    }
    QTemporaryDir dir;
    TickBench(broker);
    ArchiveBench(broker, dir.path());
    return 0;
}
