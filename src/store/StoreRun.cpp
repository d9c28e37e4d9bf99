/*
 * Owns the run's single records store and its share pusher. OpenRunStore picks and opens the store
 * and decides whether a share is pushed to. The recorder writes through RecordsStore and calls
 * GiveUpStore on failure, and CloseRunStore flushes waiting readings before dropping everything.
 * Reason keeps why there is no store, for NoStoreReason.
 */
#include "store/StoreRun.h"

#include "store/StoreRecorder.h"
#include "store/StoreShare.h"
#include "store/StoreWiring.h"

std::unique_ptr<TRecordsStore> RecordsStore;

namespace {

std::function<void(const TProblem&)> ProblemSink, ShareSink;
QString OpenPath;
TProblem Reason;

// Server stays empty unless OpenRunStore accepted a share, which keeps PushToShareSoon idle.
struct TShare {
    QString Local, Server; // empty when this run does not push
    std::unique_ptr<TSharePusher> Pusher;
} Share;

// Empty problems, such as from a clean open, are not passed on.
void Tell(const TProblem& problem) {
    if (ProblemSink && !problem.Empty()) ProblemSink(problem);
}

} // namespace

void PushToShareSoon() {
    if (Share.Server.isEmpty()) return;
    // The pusher is made on the first push request, not at open. Its callback reads ShareSink when
    // it reports, so a sink set later still gets the reports.
    if (!Share.Pusher)
        Share.Pusher =
            std::make_unique<TSharePusher>(Share.Local, Share.Server, [](const TProblem& p) {
                if (ShareSink) ShareSink(p);
            });
    Share.Pusher->Push();
}

void GiveUpStore(const TProblem& problem) {
    Tell(problem);
    Reason = problem;
    // Reason stays for NoStoreReason. After the reset StoreWritable is false, so later records are
    // dropped.
    RecordsStore.reset();
    ForgetRecorded();
}

bool StoreWritable() {
    return RecordsStore && !RecordsStore->ReadOnly();
}

void SetShareSink(std::function<void(const TProblem&)> sink) {
    ShareSink = std::move(sink);
}

void SetStoreProblemSink(std::function<void(const TProblem&)> sink) {
    ProblemSink = std::move(sink);
}

bool OpenRunStore(const TStoreChoice& choice) {
    // Opening again first closes the previous store, writing its waiting readings.
    CloseRunStore();
    WireStore();
    const QString path = ChosenStorePath(choice);
    TProblem problem;
    // An empty path means storing is off, which is no failure, so this returns true.
    if (path.isEmpty()) {
        Reason = {QStringLiteral("Хранилище записей отключено в этом запуске (--no-store)."),
                  QStringLiteral("The records store is off in this run (--no-store).")};
        return true;
    }
    // A build without the store says so only when a store was asked for by name.
    if (!StoreBuilt() && choice.File.isEmpty() && qEnvironmentVariable("HALVEX_STORE").isEmpty()) {
        OpenSqliteStore(path, Reason);
        return true;
    }
    // An address with a password is refused before anything is opened or pushed.
    if (AddressHasPassword(path)) {
        Reason = PasswordInAddressProblem(path);
        Tell(Reason);
        return false;
    }
    RecordsStore = OpenStoreAt(path, problem);
    Tell(problem); // also for a store that opened read-only
    Reason = problem;
    if (RecordsStore) OpenPath = path;
    const QString server = ChosenShare(choice);
    // A share is set up only when the store opened with no problem. A share address with a
    // password, or a store that is itself on a PostgreSQL server, is told and makes the return
    // false while the store stays open.
    if (problem.Empty() && RecordsStore && !server.isEmpty()) {
        if (AddressHasPassword(server)) {
            problem = PasswordInAddressProblem(server);
            Tell(problem);
        } else if (IsPostgresAddress(path)) {
            problem = {QStringLiteral("Хранилище записей уже на сервере %1: отправлять на %2 "
                                      "нечего.")
                           .arg(MaskedAddress(path), MaskedAddress(server)),
                       QStringLiteral("The records store is on the server %1 already: nothing "
                                      "is pushed to %2.")
                           .arg(MaskedAddress(path), MaskedAddress(server))};
            Tell(problem);
        } else {
            Share.Local = path;
            Share.Server = server;
        }
    }
    return problem.Empty();
}

void CloseRunStore(bool lastPush) {
    FlushReadings();
    RecordsStore.reset();
    ForgetRecorded(true);
    // Stop gets lastPush before Share is reset, so a last push can still be made.
    if (Share.Pusher) Share.Pusher->Stop(lastPush);
    Share = {};
    OpenPath.clear();
}

QString RunStorePath() {
    return RecordsStore ? OpenPath : QString();
}

TProblem NoStoreReason() {
    if (!Reason.Empty()) return Reason;
    return {QStringLiteral("Хранилище записей не открыто."),
            QStringLiteral("No records store is open.")};
}
