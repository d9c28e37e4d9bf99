// The service report of a unit over a real SQLite store: the PDF read back by poppler's tools
// (text, embedded fonts) and the HTML hold the unit, the period, each kind's statistics, the
// alarm episodes and the fingerprint, in both languages.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include "archive/ArchiveText.h"
#include "base/Language.h"
#include "documents/RecordsFingerprint.h"
#include "documents/ServiceReport.h"
#include "tests/documents/DocumentChecks.h"
#include "tests/history/HistoryRecords.h"

namespace {

// The unit's number; the report writes it as the six hex digits 03C8FD that Expected looks for.
constexpr uint32_t Unit = 0x03C8FD;
// The report's period runs from June1 to July1; the reads, readings and events below are stamped
// from June20 onward.
constexpr int64_t June1 = 1780272000, July1 = 1782864000, June20 = 1781946000;

QGuiApplication& App() {
    // argc and argv are static because QGuiApplication keeps referring to them for its whole life;
    // the application is made once for all tests and never deleted, and the report's fonts and
    // pictures need it to exist.
    static int argc = 1;
    static char name[] = "report_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

class Report : public StoreFiles {
  protected:
    void SetUp() override {
        App();
        // Open, Path, Dir and Problem come from StoreFiles.
        Store = Open(Path());
        ASSERT_TRUE(Store) << Problem.English.toStdString();
        const float lat = 55.75f, lon = 37.62f;
        std::vector<TRecordSpec> specs;
        for (int i = 0; i < 40; ++i)
            specs.push_back({i % 10 == 3   ? 1
                             : i % 10 == 6 ? 2
                             : i % 10 == 9 ? 3
                                           : 0,
                             0.1f + 0.01f * float(i), 14 + i / 20, 8 + i % 20 / 4, i % 4 * 15, 1,
                             lat + 0.001f * float(i), lon + 0.001f * float(i)});
        TArchiveReadStored stored;
        ASSERT_TRUE(Store->StoreArchiveRead(ReadOfSpecs(Unit, June20, specs), stored, Problem));
        // A second, incomplete read with three damaged slots adds one record and makes the
        // report's second entry in Reads.
        TArchiveRead partial = ReadOfSpecs(Unit, June20 + 600, {{0, 0.5f, 16, 9, 0}});
        partial.Complete = false;
        partial.DamagedSlots = 3;
        ASSERT_TRUE(Store->StoreArchiveRead(partial, stored, Problem));
        std::vector<TReadingRow> readings;
        // 3600 readings, one a second from June20, at 0.12, with a 2.0 jump every 600 s: at i = 0,
        // 600 and so on up to 3000, six in all.
        for (int i = 0; i < 3600; ++i)
            readings.push_back({June20 + i, -1, 0.12 + (i % 600 == 0 ? 2.0 : 0.0), 1.0, 5, 0, 0});
        // Two battery rows, which the report lists as its two Batteries entries.
        const std::vector<TBatteryRow> batteries = {{June20 + 5, 1, 21.5, -12, 3600, 96, 80},
                                                    {June20 + 5, 2, 22.5, -30, 7200, 91, 64}};
        ASSERT_TRUE(Store->StoreReadings(Unit, readings, batteries, Problem));
        // Only the dose_rate raise at +300 and clear at +360 make an alarm episode, the report's
        // single one, and Expected looks for both times; the settings change turns sound off,
        // which the PDF must name.
        const std::pair<int64_t, std::pair<const char*, const char*>> events[] = {
            {June20 + 100, {"clock", R"({"offset":412})"}},
            {June20 + 200,
             {"settings", R"({"before":{"sound":"on","gps":"on"},)"
                          R"("after":{"sound":"off","gps":"on"}})"}},
            {June20 + 300, {"alarm", R"({"alarm":"dose_rate","state":"raised"})"}},
            {June20 + 360, {"alarm", R"({"alarm":"dose_rate","state":"cleared"})"}},
            {June20 + 400, {"dose_reset", R"({"dose_usv":7.5})"}},
            {June20 + 500, {"erase", R"({"device_records":41,"store_held_all":true})"}}};
        for (const auto& [t, e] : events)
            ASSERT_TRUE(Store->StoreEvent(
                Unit, {t, QString::fromLatin1(e.first), true, QString::fromLatin1(e.second)},
                Problem));
        // A Cyrillic label with № checks that non-Latin text survives into both the PDF and the
        // HTML.
        ASSERT_TRUE(Store->SetLabel(Unit, QStringLiteral("Пост №7"), Problem));
    }

    TReportData Gather(bool english) {
        // LanguageIndex is global state the report reads: 1 for English, 0 for Russian, so Gather
        // must run before each language's files are made.
        LanguageIndex = english ? 1 : 0;
        TReportData d;
        EXPECT_TRUE(GatherReport(*Store, Unit, June1, July1, d, Problem))
            << Problem.English.toStdString();
        // The remark stays Russian in both languages, so Cyrillic must also appear in the English
        // report.
        d.Remark = QStringLiteral("Корпус протёрт, пломба цела.");
        return d;
    }

    // The texts a reader must find, in the report's language.
    QStringList Expected(const TReportData& d) {
        QStringList texts = {
            "03C8FD",
            "Пост №7",
            d.Fingerprint,
            d.Remark,
            QDateTime::fromSecsSinceEpoch(June1).toString("dd.MM.yyyy HH:mm:ss"),
            QDateTime::fromSecsSinceEpoch(July1).toString("dd.MM.yyyy HH:mm:ss"),
            QDateTime::fromSecsSinceEpoch(June20 + 300).toString("dd.MM.yyyy HH:mm:ss"),
            QDateTime::fromSecsSinceEpoch(June20 + 360).toString("dd.MM.yyyy HH:mm:ss")};
        // Each kind's count, minimum, maximum and average, spelled by ArchiveValueText as the
        // report spells them.
        for (const TKindStatistics& s : d.Statistics)
            texts << QString::number(s.Count) << ArchiveValueText(s.Minimum)
                  << ArchiveValueText(s.Maximum) << ArchiveValueText(s.Average);
        return texts;
    }

    std::unique_ptr<TRecordsStore> Store;
};

} // namespace

TEST_F(Report, PdfAndHtmlHoldTheUnitPeriodStatisticsAlarmsAndFingerprint) {
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Russian");
        TReportData d = Gather(english);
        // Four statistics, one for each kind the records hold; one alarm episode; two reads, the
        // full one and the partial one.
        ASSERT_EQ(d.Statistics.size(), 4u);
        ASSERT_EQ(d.Alarms.size(), 1u);
        EXPECT_EQ(d.Reads.size(), 2u);
        EXPECT_EQ(d.Batteries.size(), 2u);
        EXPECT_EQ(d.Fingerprint, RecordsFingerprint(d.Records));
        const TReportPictures pictures = ReportPictures(d);
        // Both pictures must exist for this data; the empty period in the next test has no map.
        EXPECT_FALSE(pictures.Chart.isNull());
        EXPECT_FALSE(pictures.Map.isNull());

        const QString pdf = Dir.filePath(english ? "en.pdf" : "ru.pdf");
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ReportPdfFile(d, pictures));
        file.close();
        QString error;
        // Without -layout a table's cells come out one per line; a long word is never broken.
        const QString text = ToolOutput("pdftotext", {pdf, "-"}, error, "poppler-utils");
        ASSERT_EQ(error, QString());
        const QString html = QString::fromUtf8(ReportHtmlFile(d, pictures));
        for (const QString& expected : Expected(d)) {
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
            // The HTML holds its texts escaped, so each expected text is escaped before the
            // search.
            EXPECT_TRUE(html.contains(expected.toHtmlEscaped())) << expected.toStdString();
        }
        EXPECT_TRUE(text.contains(english ? "Service report" : "Сервисный отчёт"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(english ? "Alarm episodes" : "Тревоги"));
        EXPECT_TRUE(text.contains("sound")) << "the setting changed";

        // Every font embedded: pdffonts' "emb" column, after its two header lines.
        const QStringList fonts = ToolOutput("pdffonts", {pdf}, error, "poppler-utils")
                                      .split('\n', Qt::SkipEmptyParts)
                                      .mid(2);
        // ToolOutput only sets error and never clears it, so it stays empty only if both pdftotext
        // and pdffonts succeed.
        ASSERT_EQ(error, QString());
        ASSERT_FALSE(fonts.isEmpty());
        for (const QString& line : fonts) {
            const QStringList columns = line.split(' ', Qt::SkipEmptyParts);
            ASSERT_GE(columns.size(), 5);
            // Columns are counted from the end because a font's name and type may hold spaces. The
            // last five are emb, sub, uni and the two-part object ID, so columns[size - 5] is emb.
            EXPECT_EQ(columns[columns.size() - 5], "yes") << line.toStdString();
        }
        const QString info = ToolOutput("pdfinfo", {pdf}, error, "poppler-utils");
        // pdfinfo names A4 in brackets after the page size in points.
        EXPECT_TRUE(info.contains(QRegularExpression("Page size:.*\\(A4\\)")))
            << info.toStdString();
    }
}

TEST_F(Report, AnUnknownUnitIsAProblemAndAnEmptyPeriodStillAReport) {
    TReportData d;
    // An unknown unit fails, and its hex number appears in the English problem text.
    EXPECT_FALSE(GatherReport(*Store, 0x123456, {}, {}, d, Problem));
    EXPECT_TRUE(Problem.English.contains("123456"));
    // Problem is cleared so that the next call is not judged with the earlier message.
    Problem = {};
    // A day after July1 lies past all the stored data: no records, the fingerprint of none and no
    // map, yet a PDF is still made.
    ASSERT_TRUE(GatherReport(*Store, Unit, July1, July1 + 86400, d, Problem));
    EXPECT_TRUE(d.Records.empty());
    EXPECT_EQ(d.Fingerprint, RecordsFingerprint({}));
    const TReportPictures pictures = ReportPictures(d);
    EXPECT_TRUE(pictures.Map.isNull());
    EXPECT_FALSE(ReportPdfFile(d, pictures).isEmpty());
}
