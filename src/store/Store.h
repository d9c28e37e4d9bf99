#pragma once
// The records store: every device's archive records, live readings and service events, kept once
// and for good. This header is the whole surface the rest of the program sees; the SQL behind it
// is built only with HALVEX_WITH_STORE (StoreOff.cpp stands in otherwise).
#include "archive/ArchiveKeep.h"
#include "base/Problem.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>


struct TArchiveReadStored {
    int64_t ReadId = 0;
    int New = 0, Held = 0;
};

// A value the device sent as no number (NaN, infinite) is stored as not measured and comes back
// as NotMeasured; the other values of its row are kept.
inline constexpr double NotMeasured = std::numeric_limits<double>::quiet_NaN();

struct TReadingRow {
    int64_t PcTime = 0;
    int DeviceTime = -1; // device's time of day in seconds, -1 unknown
    double DoseRate = 0; // uSv/h
    double Dose = 0;     // uSv
    double Uncertainty = 0;
    int Status = 0;
    int64_t Accumulation = 0; // seconds
};

// A reading's time and dose rate only: what a chart of its readings needs.
struct TRatePoint {
    int64_t PcTime = 0;
    double DoseRate = 0; // uSv/h, NotMeasured when the device sent no number
};

struct TBatteryRow {
    int64_t PcTime = 0;
    int Module = 0; // 1 detection unit, 2 console unit
    double Temperature = 0, Current = 0;
    int64_t Remaining = 0;
    int Condition = 0, Charge = 0;
};

struct TServiceEvent {
    int64_t PcTime = 0;
    QString Kind;    // settings, address, clock, dose_reset, erase
    bool Ok = false; // the device acknowledged
    QString Details; // one JSON object
};

struct TStoredDevice {
    int64_t Id = 0;
    QString Address; // six hex digits, empty once another unit took it
    QString Label;
    QStringList Addresses; // every address it had, oldest first
    int64_t FirstSeen = 0, LastSeen = 0;
    int64_t Records = 0;
    std::optional<int64_t> LastCompleteRead; // PC time
    std::optional<int64_t> LastClockOffset;
    // The battery condition (percent) last stored: [0] detection unit, [1] console unit.
    std::optional<int> BatteryCondition[2];
};

struct TStoredRecord {
    QString Device;
    TRecordBytes Bytes{};
    int Slot = 0, Page = 1; // where the first read found it
    std::optional<int> UtcOffset;
    int64_t FirstRead = 0, LastRead = 0;
};

struct TStoredEvent {
    QString Device;
    int64_t PcTime = 0;
    int Offset = 0;
    TServiceEvent Event;
};

// One archive read as stored: the service report lists them.
struct TStoredRead {
    int64_t PcTime = 0;
    int SlotsRead = 0, DamagedSlots = 0, New = 0, Held = 0;
    bool Complete = false, Trusted = true;
};

struct TRecordFilter {
    std::optional<uint32_t> Address;
    std::optional<int64_t> From, To; // UTC seconds, record time
    std::optional<int> Kind;
    // Only records that a read at or after this PC time held first: what reads since added.
    std::optional<int64_t> FirstReadFrom;
};

// Events of one device (of every device without one) with PC time in [From, To); an end without a
// value is open.
struct TEventFilter {
    std::optional<uint32_t> Address;
    std::optional<int64_t> From, To;
};

// The longest label a device is given, in characters.
inline constexpr int LabelMaxLength = 200;

class TRecordsStore {
  public:
    virtual ~TRecordsStore() = default;
    virtual bool ReadOnly() const = 0;
    // Every call below returns false (with the problem) when the store could not do it; nothing
    // of a failed call stays in the store.
    virtual bool StoreArchiveRead(const TArchiveRead& read, TArchiveReadStored& out,
                                  TProblem& problem) = 0;
    virtual bool StoreReadings(uint32_t address, const std::vector<TReadingRow>& readings,
                               const std::vector<TBatteryRow>& batteries,
                               TProblem& problem) = 0;
    virtual bool StoreEvent(uint32_t address, const TServiceEvent& event,
                            TProblem& problem) = 0;
    // The device at `from` is the device at `to` from now on.
    virtual bool MoveDevice(uint32_t from, uint32_t to, int64_t pcTime, TProblem& problem) = 0;
    virtual bool SetLabel(uint32_t address, const QString& label, TProblem& problem) = 0;
    // Records in the device's last complete, trusted read; none without one or when a
    // successful erase event came after it.
    virtual bool LastCompleteReadRecords(uint32_t address, std::optional<int64_t>& records,
                                         TProblem& problem) = 0;

    // The records the store holds whose last read is `readId`; 0 once an erase followed it.
    virtual bool ReadRecordsHeld(int64_t readId, int64_t& records, TProblem& problem) = 0;

    virtual bool Devices(std::vector<TStoredDevice>& out, TProblem& problem) = 0;
    virtual bool Records(const TRecordFilter& filter, std::vector<TStoredRecord>& out,
                         TProblem& problem) = 0;
    virtual bool Readings(uint32_t address, int64_t from, int64_t to, std::vector<TReadingRow>& out,
                          TProblem& problem) = 0;
    // The same readings' times and dose rates: a month of them at a second each is read in
    // about half the time whole readings take.
    virtual bool DoseRates(uint32_t address, int64_t from, int64_t to, std::vector<TRatePoint>& out,
                           TProblem& problem) = 0;
    // The events the filter selects (every device's whole history without one), oldest first.
    virtual bool Events(std::vector<TStoredEvent>& out, TProblem& problem,
                        const TEventFilter& filter = {}) = 0;
    // The device's archive reads in [from, to) of PC time, oldest first.
    virtual bool ArchiveReads(uint32_t address, int64_t from, int64_t to,
                              std::vector<TStoredRead>& out, TProblem& problem) = 0;
    // The last battery reading of each module (detection unit first) stored before `before`.
    virtual bool LastBatteries(uint32_t address, int64_t before, std::vector<TBatteryRow>& out,
                               TProblem& problem) = 0;
    // The integrity check's verdict (empty when sound) and the row count of every table.
    virtual bool Check(QStringList& damage, std::vector<std::pair<QString, int64_t>>& counts,
                       TProblem& problem) = 0;
    // Per table, the rows not yet pushed to a share.
    virtual bool Unpushed(std::vector<std::pair<QString, int64_t>>& rows,
                          TProblem& problem) = 0;
    // The archive records of the device at `address` not yet published to `target` (a broker
    // and topic prefix), oldest first, each with its row id; marking them published, by those
    // ids, once the broker has them.
    virtual bool Unpublished(const QString& target, uint32_t address,
                             std::vector<std::pair<int64_t, TStoredRecord>>& out,
                             TProblem& problem) = 0;
    virtual bool MarkPublished(const QString& target, const std::vector<int64_t>& ids,
                               TProblem& problem) = 0;
};

// A console address as the store names it: six hex digits, upper case.
QString AddressHex(uint32_t address);

// False in a build without the store (HALVEX_WITH_STORE off).
bool StoreBuilt();
// Opens (creating when missing) the SQLite file at `path`. Null with the problem when it cannot
// be used; a file made by a newer program opens read-only, with the problem saying so.
std::unique_ptr<TRecordsStore> OpenSqliteStore(const QString& path, TProblem& problem);
// A shared store on a PostgreSQL server: `url` in libpq's URI form, without a password (libpq
// reads it from PGPASSFILE or ~/.pgpass). The schema is made when the server has none.
std::unique_ptr<TRecordsStore> OpenPostgresStore(const QString& url, TProblem& problem);
inline bool IsPostgresAddress(const QString& location) {
    return location.startsWith(QLatin1String("postgresql://")) ||
           location.startsWith(QLatin1String("postgres://"));
}
// Whether a server's address (a URI or libpq's keyword form) carries a password; the address
// with every password shown as ***; and the refusal of such an address, which shows it so.
bool AddressHasPassword(const QString& address);
QString MaskedAddress(QString address);
TProblem PasswordInAddressProblem(const QString& address);
// SQLite's own integrity check of the file at `path`, for a file the store could not open:
// each finding (empty when sound). False when the file cannot be read at all (`damage` says why).
bool SqliteIntegrity(const QString& path, QStringList& damage);
// A server's address or a SQLite file.
std::unique_ptr<TRecordsStore> OpenStoreAt(const QString& location, TProblem& problem);

struct TPushCounts {
    int64_t Sent = 0;    // rows the server did not hold
    int64_t Already = 0; // rows it held already (another PC's, or an earlier push's)
};
// Copies to `server` what it lacks of the local store at `local` (a SQLite file): every row
// not marked pushed, idempotent by the rows' identities. Rows are marked pushed only once the
// server committed them; a failure leaves the rest unmarked for the next push. Both stores are
// opened on this thread and closed before it returns. `cancel`, once true, ends a long push after
// the batch under way (a failure, its batches so far kept and marked).
bool PushToShare(const QString& local, const QString& server, TPushCounts& counts,
                  TProblem& problem, const std::atomic<bool>* cancel = nullptr);

// The same on a connection the caller has added and configured (QSqlDatabase's connection
// name); the store takes it over and removes it when it is destroyed.
std::unique_ptr<TRecordsStore> OpenStoreOnConnection(const QString& connection,
                                                     TProblem& problem);
