// The history window opened as the operator does (View → History…), over a store of two reads:
// it shows the records once, follows a language switch at once, and exports what it shows with
// halvexctl's writers. Without a store the menu entry says why.
#include "records/HistoryModel.h"
#include "history/HistoryView.h"
#include "tests/history/HistoryRecords.h"
#include "tests/history/HistorySettled.h"
#include "tests/support/MainFormTest.h"

#include "base/Language.h"
#include "documents/RecordsFingerprint.h"
#include "store/StoreRun.h"
#include "ui/ChartExplorer.h"
#include "ui/ContextMenu.h"
#include "ui/HistoryForm.h"
#include "ui/TextTable.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTabWidget>
#include <QWheelEvent>
#include <chrono>
#include <qcustomplot.h>

namespace {

constexpr uint32_t A = 0x03C8FD;

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class HistoryWindow : public TMainFormTest {
  protected:
    void TearDown() override {
        CloseRunStore();
        SetMessageSink(nullptr);
        SetSaveNameAsker(nullptr);
        TMainFormTest::TearDown();
        LanguageIndex = 0;
    }
    // Until the window has every answer, the events of the main thread going on meanwhile.
    static bool Settled(const THistoryForm& window) { return HistorySettled(window); }
    QTemporaryDir dir;
};

TEST_F(HistoryWindow, OpensFromTheMenuFollowsTheLanguageAndExportsWhatItShows) {
    const QString path = dir.filePath("records.sqlite");
    ASSERT_TRUE(OpenRunStore({false, path}));
    const std::vector<TRecordSpec> specs = {{0, 0.1f, 15, 10, 0, 1, 55.75f, 37.61f},
                                            {1, 40.f, 15, 10, 5},
                                            {0, 0.3f, 15, 10, 10, 1, 55.76f, 37.62f}};
    TArchiveReadStored stored;
    TProblem problem;
    for (int64_t pcTime : {1781600000, 1781600600})
        ASSERT_TRUE(RecordsStore->StoreArchiveRead(ReadOfSpecs(A, pcTime, specs), stored, problem));

    form->History1->trigger();
    THistoryForm* window = ::HistoryWindow(*form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->AllButton->click();
    ASSERT_TRUE(Settled(*window));
    EXPECT_EQ(window->Devices->rowCount(), 1);
    EXPECT_EQ(window->Records->rowCount(), 3); // two reads, each record once
    EXPECT_EQ(window->Statistics->rowCount(), 2);
    EXPECT_EQ(window->Records->Text(1, 1), QStringLiteral("Объёмная активность"));
    EXPECT_EQ(window->Tabs->tabText(1), QStringLiteral("Записи"));

    form->English1->trigger();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("History — Halvex"));
    EXPECT_EQ(window->Tabs->tabText(1), QStringLiteral("Records"));
    EXPECT_EQ(window->Records->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Date and time"));
    EXPECT_EQ(window->Records->Text(1, 1), QStringLiteral("Volume activity"));
    EXPECT_EQ(window->Statistics->Text(0, 1), QStringLiteral("uSv/h"));

    const QString file = dir.filePath("shown.geojson");
    SetSaveNameAsker([&file](QWidget*, const QString&, const QString&) { return file; });
    window->ExportButton->click();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    std::vector<TStoredRecord> all;
    ASSERT_TRUE(RecordsStore->Records(RecordFilterOf(A, {}, {}), all, problem));
    int skipped = 0;
    EXPECT_EQ(written.readAll().toStdString(),
              ExportStoredRecords(TExportFormat::GeoJson, all, skipped));

    // "Report…": the remark typed, the unit's report over the period shown as HTML.
    const QString report = dir.filePath("report.html");
    SetSaveNameAsker([&report](QWidget*, const QString&, const QString&) { return report; });
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        d->setTextValue(QStringLiteral("Seal intact"));
        d->accept();
    });
    window->ReportButton->click();
    ASSERT_TRUE(Settled(*window));
    const QString html = ReadAll(report);
    for (const QString& text : {QStringLiteral("Service report: unit 03C8FD"),
                                QStringLiteral("Seal intact"), RecordsFingerprint(all)})
        EXPECT_TRUE(html.contains(text)) << text.toStdString();
}

// Another program (here another connection) writes to the store while the window shows "All":
// the new read's record, the readings, an event and a second device appear by themselves, the
// records already shown once each, and the charts the operator zoomed stay where they are.
TEST_F(HistoryWindow, FollowsWhatAnotherConnectionWrites) {
    const QString path = dir.filePath("records.sqlite");
    ASSERT_TRUE(OpenRunStore({false, path}));
    std::vector<TRecordSpec> specs = {{0, 0.1f, 15, 10, 0}, {0, 0.2f, 15, 10, 10}};
    TArchiveReadStored stored;
    TProblem problem;
    ASSERT_TRUE(RecordsStore->StoreArchiveRead(ReadOfSpecs(A, 1781600000, specs), stored, problem));
    ASSERT_TRUE(RecordsStore->StoreReadings(A, {{1781600000, 0, 0.1, 1, 5, 0, 1}}, {}, problem));

    form->History1->trigger();
    THistoryForm* window = ::HistoryWindow(*form);
    ASSERT_NE(window, nullptr);
    window->AllButton->click();
    ASSERT_TRUE(Settled(*window));
    ASSERT_EQ(window->Records->rowCount(), 2);
    ASSERT_EQ(window->Events->rowCount(), 0);
    ASSERT_EQ(window->Devices->rowCount(), 1);

    window->Tabs->setCurrentIndex(1); // laid out, so that the wheel has a plot to act on
    QApplication::processEvents();
    QCustomPlot* chart = window->RecordsChart;
    const QPoint at = chart->axisRect()->rect().center();
    QWheelEvent wheel(at, chart->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    ASSERT_TRUE(ChartExplored(chart));
    const QCPRange zoomed = chart->xAxis->range();

    {
        std::unique_ptr<TRecordsStore> other = OpenSqliteStore(path, problem);
        ASSERT_TRUE(other) << problem.English.toStdString();
        specs.push_back({0, 0.3f, 15, 10, 20});
        ASSERT_TRUE(other->StoreArchiveRead(ReadOfSpecs(A, 1781600600, specs), stored, problem));
        ASSERT_TRUE(other->StoreReadings(
            A, {{1781600000, 1, 0.2, 1, 5, 0, 2}, {1781600001, 2, 0.3, 1, 5, 0, 3}}, {}, problem));
        ASSERT_TRUE(other->StoreEvent(A, {1781600700, "dose_reset", true, "{}"}, problem));
        ASSERT_TRUE(
            other->StoreReadings(0x123456, {{1781600800, 0, 0.1, 1, 5, 0, 1}}, {}, problem));
    }
    // Records 3 (the new read's one added, the two held not again), readings 3 (the one held
    // and two after it, one of them in the same second), one event, two devices.
    const QString expected = QStringLiteral("Записей: 3, показаний: 3, событий: 1");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window->StatusLabel->text() != expected || window->Devices->rowCount() != 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << window->StatusLabel->text().toStdString();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(window->Records->rowCount(), 3);
    EXPECT_EQ(window->Events->rowCount(), 1);
    EXPECT_TRUE(ChartExplored(chart));
    EXPECT_EQ(chart->xAxis->range().lower, zoomed.lower);
    EXPECT_EQ(chart->xAxis->range().upper, zoomed.upper);
    EXPECT_EQ(window->Statistics->Text(0, 4).replace(',', '.'), QStringLiteral("0.3"));
}

TEST_F(HistoryWindow, WithoutAStoreTheMenuEntrySaysWhy) {
    QStringList messages;
    SetMessageSink([&messages](const QString& text) { messages << text; });
    ASSERT_TRUE(OpenRunStore({true, QString()}));
    form->History1->trigger();
    EXPECT_EQ(::HistoryWindow(*form), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("--no-store"))) << messages[0].toStdString();
}

} // namespace
