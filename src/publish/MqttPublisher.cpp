#include "publish/MqttPublisher.h"

#include "base/Clock.h"
#include "publish/MqttClient.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace {

// How long a turn of the network loop waits: also how soon a value queued meanwhile leaves.
constexpr int LoopMs = 50;
// A broker that takes a connection and never answers it is given up after this.
constexpr int64_t ConnectAnswerMs = 10000;

struct TLive {
    uint32_t Address;
    const char* Leaf;
    std::string Payload;
};

struct TDevice {
    bool Online = false;
    bool Described = false; // discovery sent on this connection
};

// `later`: the publisher tries again by itself.
TProblem BrokerProblem(const TMqttTarget& t, const std::string& reason, bool later = true) {
    const QString broker = QStringLiteral("%1:%2").arg(t.Host).arg(t.Port);
    const QString why = QString::fromStdString(reason);
    return {QStringLiteral("Брокер MQTT %1 недоступен (%2)%3.")
                .arg(broker, why, later ? QStringLiteral("; новая попытка позже") : QString()),
            QStringLiteral("The MQTT broker %1 cannot be reached (%2)%3.")
                .arg(broker, why, later ? QStringLiteral("; trying again later") : QString())};
}

} // namespace

struct TMqttPublisher::TShared {
    TMqttTarget Target;
    QString StoreLocation;
    std::function<void(const TProblem&)> Tell;

    std::mutex Lock; // guards the fields up to Thread
    std::condition_variable Wake;
    std::deque<TLive> Live;
    std::map<uint32_t, bool> Availability; // the newest wish per device
    std::set<uint32_t> ArchiveWanted;
    bool Stopping = false;
    int DrainMs = 0;
    std::atomic<int64_t> Dropped{0}, Published{0};
    std::atomic<bool> Up{false};
    std::unique_ptr<QThread> Thread;

    // The publisher's thread only.
    TMqttClient Client;
    enum class TLink { Idle, Connecting, Up } Link = TLink::Idle;
    uint32_t WillAddress = 0;
    bool WillConfirmed = false;
    int64_t NextTry = 0, RetryMs = 0, ConnectStarted = 0;
    bool Failing = false, Lost = false;
    std::string Refused;
    std::map<uint32_t, TDevice> Devices;
    std::set<uint32_t> ArchivePending;
    std::map<int, std::pair<uint32_t, int64_t>> InFlight; // message id: device, record id
    std::set<int64_t> InFlightIds;
    std::set<int> Goodbyes; // offline messages of the stop, until the broker has them
    std::vector<int64_t> Acked;
    std::unique_ptr<TRecordsStore> Records;
    bool StoreTold = false;

    void Run();
    void Fail(const std::string& reason);
    void Connected();
    bool TakeWork(std::deque<TLive>& live, std::map<uint32_t, bool>& availability);
    void See(uint32_t address);
    void Describe(uint32_t address);
    bool PublishArchive(uint32_t address);
    void StoreFailed(const TProblem& problem);
    void MarkAcked();
};

void TMqttPublisher::TShared::Fail(const std::string& reason) {
    Link = TLink::Idle;
    Up = false;
    // What the broker had not confirmed is read from the store again on the next connection.
    for (const auto& [id, record] : InFlight)
        ArchivePending.insert(record.first);
    InFlight.clear();
    InFlightIds.clear();
    Goodbyes.clear();
    RetryMs = RetryMs == 0 ? RetryFirstMs : std::min(RetryMs * 2, RetryMaxMs);
    NextTry = SteadyMilliseconds() + RetryMs;
    if (!Failing && Tell) Tell(BrokerProblem(Target, reason));
    Failing = true;
}

void TMqttPublisher::TShared::Connected() {
    Link = TLink::Up;
    Up = true;
    RetryMs = 0;
    if (Failing && Tell) Tell({});
    Failing = false;
    // A broker that was restarted may have lost its retained messages: describe again.
    for (auto& [address, device] : Devices) {
        device.Described = false;
        Describe(address);
        if (device.Online)
            Client.Publish(DeviceTopic(Target.Prefix, address, "availability"), "online", 1, true);
    }
}

void TMqttPublisher::TShared::See(uint32_t address) {
    if (!WillConfirmed) {
        WillConfirmed = true;
        // The will named the device the run expected; another one answered: connect again with
        // a will that names it.
        if (address != WillAddress) {
            WillAddress = address;
            if (Link != TLink::Idle) Client.Disconnect();
            Link = TLink::Idle;
            Up = false;
            NextTry = 0;
        }
    }
    if (!Devices.count(address)) Devices[address] = {};
}

void TMqttPublisher::TShared::StoreFailed(const TProblem& problem) {
    if (!StoreTold && Tell) Tell(problem);
    StoreTold = true;
    Records.reset();
}

void TMqttPublisher::TShared::Describe(uint32_t address) {
    TDevice& device = Devices[address];
    if (device.Described || Link != TLink::Up) return;
    QString label;
    std::vector<TStoredDevice> stored;
    TProblem problem;
    if (Records && Records->Devices(stored, problem)) {
        for (const TStoredDevice& d : stored)
            if (d.Address == AddressHex(address)) label = d.Label;
    }
    for (const auto& [topic, payload] : DiscoveryMessages(Target.Prefix, address, label))
        Client.Publish(topic, payload, 1, true);
    device.Described = true;
}

bool TMqttPublisher::TShared::PublishArchive(uint32_t address) {
    if (!Records) return true;
    std::vector<std::pair<int64_t, TStoredRecord>> records;
    TProblem problem;
    if (!Records->Unpublished(Target.Name(), address, records, problem)) {
        StoreFailed(problem);
        return true;
    }
    const std::string topic = DeviceTopic(Target.Prefix, address, "archive");
    for (const auto& [id, record] : records) {
        if (InFlightIds.count(id)) continue;
        int mid = 0;
        if (!Client.Publish(topic, ArchiveRecordJson(record), 1, false, &mid)) return false;
        InFlight[mid] = {address, id};
        InFlightIds.insert(id);
    }
    return true;
}

void TMqttPublisher::TShared::MarkAcked() {
    if (Acked.empty()) return;
    TProblem problem;
    if (Records && !Records->MarkPublished(Target.Name(), Acked, problem)) StoreFailed(problem);
    Acked.clear();
}

bool TMqttPublisher::TShared::TakeWork(std::deque<TLive>& live,
                                       std::map<uint32_t, bool>& availability) {
    std::unique_lock<std::mutex> lock(Lock);
    const bool idle = Link == TLink::Idle;
    if (idle && !Stopping) {
        const int64_t wait = std::max<int64_t>(0, NextTry - SteadyMilliseconds());
        Wake.wait_for(lock, std::chrono::milliseconds(wait), [this] { return Stopping; });
    }
    for (const TLive& m : Live)
        See(m.Address);
    for (const auto& [address, online] : Availability)
        See(address);
    for (uint32_t address : ArchiveWanted)
        See(address);
    // Until the broker has us, values wait where the bound applies.
    if (Link == TLink::Up) {
        live.swap(Live);
        availability.swap(Availability);
        ArchivePending.insert(ArchiveWanted.begin(), ArchiveWanted.end());
        ArchiveWanted.clear();
    }
    return Stopping;
}

void TMqttPublisher::TShared::Run() {
    if (!StoreLocation.isEmpty()) {
        TProblem problem;
        Records = OpenStoreAt(StoreLocation, problem);
        if (!Records) StoreFailed(problem);
    }
    Client.Connected = [this](int code, const std::string& reason) {
        if (code == 0)
            Connected();
        else
            Refused = reason;
    };
    Client.Disconnected = [this] { Lost = true; };
    Client.Published = [this](int id) {
        if (Goodbyes.erase(id)) return;
        const auto i = InFlight.find(id);
        if (i == InFlight.end()) return;
        Acked.push_back(i->second.second);
        InFlightIds.erase(i->second.second);
        InFlight.erase(i);
        ++Published;
    };
    int64_t drainUntil = 0;
    bool saidGoodbye = false;
    for (;;) {
        std::deque<TLive> live;
        std::map<uint32_t, bool> availability;
        const bool stopping = TakeWork(live, availability);
        const int64_t now = SteadyMilliseconds();
        if (stopping && drainUntil == 0) drainUntil = now + DrainMs;
        // Nothing more can reach a broker that is not there.
        if (stopping && Link == TLink::Idle) break;
        if (Link == TLink::Idle && !stopping && now >= NextTry) {
            std::string error;
            Lost = false;
            Refused.clear();
            if (Client.Connect(Target, DeviceTopic(Target.Prefix, WillAddress, "availability"),
                               error)) {
                Link = TLink::Connecting;
                ConnectStarted = now;
            } else {
                Fail(error);
            }
        }
        if (Link == TLink::Up) {
            for (const auto& [address, online] : availability) {
                Devices[address].Online = online;
                Describe(address);
                Client.Publish(DeviceTopic(Target.Prefix, address, "availability"),
                               online ? "online" : "offline", 1, true);
            }
            for (const TLive& m : live) {
                Describe(m.Address);
                Client.Publish(DeviceTopic(Target.Prefix, m.Address, m.Leaf), m.Payload, 0, false);
            }
            for (auto i = ArchivePending.begin(); i != ArchivePending.end();)
                i = PublishArchive(*i) ? ArchivePending.erase(i) : std::next(i);
            if (stopping && !saidGoodbye) {
                saidGoodbye = true;
                for (auto& [address, device] : Devices) {
                    int id = 0;
                    if (Client.Publish(DeviceTopic(Target.Prefix, address, "availability"),
                                       "offline", 1, true, &id))
                        Goodbyes.insert(id);
                }
            }
        }
        const bool drained = saidGoodbye && InFlight.empty() && Goodbyes.empty() &&
                             ArchivePending.empty();
        if (stopping && (drained || now >= drainUntil)) break;
        if (Link != TLink::Idle) {
            const bool open = Client.Loop(LoopMs);
            MarkAcked();
            if (!Refused.empty())
                Fail(Refused);
            else if (!open || Lost)
                Fail(Link == TLink::Up ? "the connection was lost" : "no connection");
            else if (Link == TLink::Connecting && SteadyMilliseconds() - ConnectStarted > ConnectAnswerMs)
                Fail("no answer");
        }
    }
    MarkAcked();
    if (Link != TLink::Idle) Client.Disconnect();
    Up = false;
    Records.reset();
}

TMqttPublisher::TMqttPublisher(TMqttTarget target, QString store, uint32_t willAddress,
                               std::function<void(const TProblem&)> tell)
    : Shared(std::make_unique<TShared>()) {
    Shared->Target = std::move(target);
    Shared->StoreLocation = std::move(store);
    Shared->WillAddress = willAddress;
    Shared->Tell = std::move(tell);
    Shared->Thread.reset(QThread::create([s = Shared.get()] { s->Run(); }));
    Shared->Thread->start();
}

TMqttPublisher::~TMqttPublisher() {
    Stop(0);
}

void TMqttPublisher::Stop(int drainMs) {
    if (!Shared->Thread) return;
    {
        std::lock_guard<std::mutex> lock(Shared->Lock);
        Shared->Stopping = true;
        Shared->DrainMs = drainMs;
    }
    Shared->Wake.notify_all();
    Shared->Thread->wait();
    Shared->Thread.reset();
}

void TMqttPublisher::State(uint32_t address, const TLiveState& state) {
    std::string payload = StateJson(state);
    std::lock_guard<std::mutex> lock(Shared->Lock);
    if (int(Shared->Live.size()) >= QueueLimit) {
        Shared->Live.pop_front();
        ++Shared->Dropped;
    }
    Shared->Live.push_back({address, "state", std::move(payload)});
}

void TMqttPublisher::Batteries(uint32_t address, int64_t pcTime, const TBatteryState modules[2]) {
    std::string payload = BatteriesJson(pcTime, modules);
    std::lock_guard<std::mutex> lock(Shared->Lock);
    if (int(Shared->Live.size()) >= QueueLimit) {
        Shared->Live.pop_front();
        ++Shared->Dropped;
    }
    Shared->Live.push_back({address, "batteries", std::move(payload)});
}

void TMqttPublisher::Availability(uint32_t address, bool online) {
    std::lock_guard<std::mutex> lock(Shared->Lock);
    Shared->Availability[address] = online;
}

void TMqttPublisher::Archive(uint32_t address) {
    std::lock_guard<std::mutex> lock(Shared->Lock);
    Shared->ArchiveWanted.insert(address);
}

int64_t TMqttPublisher::Dropped() const {
    return Shared->Dropped;
}

int64_t TMqttPublisher::ArchivePublished() const {
    return Shared->Published;
}

bool TMqttPublisher::IsConnected() const {
    return Shared->Up;
}

bool ForgetDevice(const TMqttTarget& target, uint32_t address, int timeoutMs, QString& error) {
    TMqttClient client;
    int state = 0; // 0 waiting, 1 connected, -1 refused
    std::string reason = "no answer";
    client.Connected = [&](int code, const std::string& why) {
        state = code == 0 ? 1 : -1;
        if (code != 0) reason = why;
    };
    std::set<int> waiting;
    client.Published = [&](int id) { waiting.erase(id); };
    std::string startError;
    if (!client.Connect(target, std::string(), startError)) {
        error = BrokerProblem(target, startError, false).English;
        return false;
    }
    const int64_t deadline = SteadyMilliseconds() + timeoutMs;
    bool sent = false;
    while (SteadyMilliseconds() < deadline && state >= 0 && !(sent && waiting.empty())) {
        if (!client.Loop(LoopMs)) break;
        if (state == 1 && !sent) {
            sent = true;
            std::vector<std::string> topics = DiscoveryTopics(address);
            topics.push_back(DeviceTopic(target.Prefix, address, "availability"));
            for (const std::string& topic : topics) {
                int id = 0;
                if (client.Publish(topic, std::string(), 1, true, &id)) waiting.insert(id);
            }
        }
    }
    const bool done = sent && waiting.empty();
    client.Disconnect();
    if (!done) error = BrokerProblem(target, reason, false).English;
    return done;
}
