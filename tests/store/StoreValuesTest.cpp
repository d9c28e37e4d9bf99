// Values the device sent that are no number, and files an older program made.
#include "base/ServiceEvents.h"
#include "store/StoreSchema.h"
#include "store/StoreRun.h"
#include "store/StoreSql.h"
#include "tests/store/StoreFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t A = 0x03C8FD;
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Record `n` with the device's raw float value `value`.
TRecordBytes RecordValued(int n, float value) {
    TRecordBytes b = RecordNumber(n);
    std::memcpy(b.data() + 8, &value, 4);
    return b;
}

} // namespace

TEST_F(StoreFiles, AValueThatIsNoNumberIsStoredAsNotMeasuredAndCostsNoRow) {
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct path" : "portable path");
        TSqlStore::UseSqliteDirect(direct);
        const QString path = Path(direct ? "direct" : "portable");
        auto store = Open(path);
        ASSERT_TRUE(store) << Problem.English.toStdString();
        const std::vector<TReadingRow> readings = {{1000, 10, 0.12, 5.0, 7, 0x20, 60},
                                                   {1001, 11, NaN, -Inf, 7, 0x20, 61},
                                                   {1002, 12, 0.13, 5.1, Inf, 0x20, 62}};
        ASSERT_TRUE(store->StoreReadings(
            A, readings, {{1000, 1, NaN, -3, 3600, 90, 80}, {1000, 2, 21.5, Inf, 7200, 95, 70}},
            Problem))
            << Problem.English.toStdString();
        std::vector<TReadingRow> back;
        ASSERT_TRUE(store->Readings(A, 1000, 1003, back, Problem));
        ASSERT_EQ(back.size(), 3u);
        EXPECT_DOUBLE_EQ(back[0].DoseRate, 0.12);
        // Not measured stays not measured (never a zero dose); the row's other values are kept.
        EXPECT_TRUE(std::isnan(back[1].DoseRate));
        EXPECT_TRUE(std::isnan(back[1].Dose));
        EXPECT_EQ(back[1].DeviceTime, 11);
        EXPECT_EQ(back[1].Accumulation, 61);
        EXPECT_DOUBLE_EQ(back[1].Uncertainty, 7);
        EXPECT_TRUE(std::isnan(back[2].Uncertainty));
        EXPECT_DOUBLE_EQ(back[2].Dose, 5.1);
        // The chart's narrower question gives the same times and dose rates.
        std::vector<TRatePoint> rates;
        ASSERT_TRUE(store->DoseRates(A, 1000, 1003, rates, Problem));
        ASSERT_EQ(rates.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rates[i].PcTime, back[i].PcTime);
            EXPECT_EQ(std::isnan(rates[i].DoseRate), std::isnan(back[i].DoseRate));
            if (!std::isnan(back[i].DoseRate)) EXPECT_EQ(rates[i].DoseRate, back[i].DoseRate);
        }
        EXPECT_EQ(QueryRows(path, "SELECT module, temperature, current_ma, remaining FROM "
                                  "battery_reading ORDER BY module"),
                  (QStringList{"1|NULL|-3|3600|", "2|21.5|NULL|7200|"}));

        // An infinite value is a usable record by its bytes; a finite one too large for a float
        // keeps its number.
        TArchiveRead read = ReadOf(A, 2000, {1});
        read.Records.push_back({2, 1, RecordValued(2, std::numeric_limits<float>::infinity())});
        read.Records.push_back({3, 1, RecordValued(3, 1e30f)});
        read.Records.push_back({4, 1, RecordNumber(4)});
        SealRead(read);
        TArchiveReadStored stored;
        ASSERT_TRUE(store->StoreArchiveRead(read, stored, Problem))
            << Problem.English.toStdString();
        EXPECT_EQ(stored.New, 4);
        EXPECT_EQ(QueryRows(path, "SELECT slot FROM archive_record WHERE value IS NULL"),
                  QStringList{"2|"});
        EXPECT_EQ(QueryRows(path, "SELECT slot FROM archive_record WHERE value > 0.9e36 AND "
                                  "value < 1.1e36"),
                  QStringList{"3|"});

        // An event whose details were left empty keeps an empty object.
        ASSERT_TRUE(store->StoreEvent(A, {2100, "clock", false, QString()}, Problem))
            << Problem.English.toStdString();
        std::vector<TStoredEvent> events;
        ASSERT_TRUE(store->Events(events, Problem));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Event.Details, QStringLiteral("{}"));
    }
    TSqlStore::UseSqliteDirect(true);
}

TEST_F(StoreFiles, ADoseResetWithADoseThatIsNoNumberIsStoredWithTheDoseAsNull) {
    ASSERT_TRUE(OpenRunStore({false, Path()}));
    AnnounceService({QStringLiteral("dose_reset"), true, {{QStringLiteral("dose_usv"), NaN}}, {}, {}, {}});
    ASSERT_TRUE(RecordsStore) << "the store was given up";
    CloseRunStore();
    auto store = Open(Path());
    std::vector<TStoredEvent> events;
    ASSERT_TRUE(store->Events(events, Problem));
    ASSERT_EQ(events.size(), 1u);
    QJsonParseError error;
    const QJsonDocument details = QJsonDocument::fromJson(events[0].Event.Details.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << events[0].Event.Details.toStdString();
    EXPECT_TRUE(details.object().value(QStringLiteral("dose_usv")).isNull());
}

TEST_F(StoreFiles, AFileOfSchema1IsUpgradedAndKeepsEveryRow) {
    // Made by this program's own statements for schema 1 and filled by its own store code.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "v1");
        db.setDatabaseName(Path());
        ASSERT_TRUE(db.open());
        int version = -1;
        ASSERT_TRUE(PrepareSchema(db, true, version, Problem, 1)) << Problem.English.toStdString();
    }
    {
        TSqlStore v1(QStringLiteral("v1"), false);
        TArchiveReadStored stored;
        ASSERT_TRUE(v1.StoreArchiveRead(ReadOf(A, 1000, {1, 1, 2, 3}), stored, Problem));
        ASSERT_TRUE(v1.StoreArchiveRead(ReadOf(A, 2000, {2, 3, 4}), stored, Problem));
        ASSERT_TRUE(v1.StoreReadings(A,
                                     {{1000, -1, 0.1, 2, 5, 0x20, 1}, {1001, 3, 0.2, 2.1, 5, 0, 2}},
                                     {{1000, 1, 20.5, -3, 3600, 90, 80}}, Problem));
        ASSERT_TRUE(v1.StoreEvent(A, {1500, "clock", true, R"({"offset":-4})"}, Problem));
        // A label as the programs of schema 1 to 3 set it: without the time it was set.
        ASSERT_TRUE(QSqlQuery(v1.Db()).exec("UPDATE device SET label = 'unit 7'"));
        ASSERT_TRUE(v1.MoveDevice(A, 0x123456, 2500, Problem));
    }
    // The device's columns of schema 1 (schema 4 adds when its label was set).
    const char* const tables[] = {"(SELECT id, address, label, first_seen, last_seen FROM device)",
                                  "device_address",  "archive_read", "archive_record",
                                  "reading", "battery_reading", "service_event"};
    std::vector<QStringList> before;
    for (const char* table : tables)
        before.push_back(TableRows(Path(), table));
    ASSERT_EQ(QueryRows(Path(), "SELECT version FROM schema_version"), QStringList{"1|"});

    auto store = Open(Path());
    ASSERT_TRUE(store) << Problem.English.toStdString();
    EXPECT_FALSE(store->ReadOnly());
    EXPECT_TRUE(Problem.Empty()) << Problem.English.toStdString();
    EXPECT_EQ(QueryRows(Path(), "SELECT version FROM schema_version"),
              QStringList{QString::number(SchemaVersion) + '|'});
    for (size_t i = 0; i < std::size(tables); ++i) {
        SCOPED_TRACE(tables[i]);
        EXPECT_EQ(TableRows(Path(), tables[i]), before[i]);
    }
    // A label set before goes to a server once, and every device is queued for its next push.
    EXPECT_EQ(QueryRows(Path(), "SELECT label_set FROM device WHERE label <> ''"),
              QStringList{"1|"});
    EXPECT_EQ(QueryRows(Path(), "SELECT COUNT(*) FROM push_change"), QStringList{"1|"});
    // The upgraded file de-duplicates against what it held and takes values that are no number.
    TArchiveReadStored stored;
    ASSERT_TRUE(
        store->StoreArchiveRead(ReadOf(0x123456, 3000, {1, 1, 2, 3, 4, 5}), stored, Problem))
        << Problem.English.toStdString();
    EXPECT_EQ(stored.New, 1);
    ASSERT_TRUE(store->StoreReadings(0x123456, {{3000, 1, NaN, 2.2, 5, 0, 3}}, {}, Problem))
        << Problem.English.toStdString();
    QStringList damage;
    std::vector<std::pair<QString, int64_t>> counts;
    ASSERT_TRUE(store->Check(damage, counts, Problem));
    EXPECT_TRUE(damage.isEmpty()) << damage.join('\n').toStdString();
}
