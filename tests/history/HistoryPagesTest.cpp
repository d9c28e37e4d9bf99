// The history window's Events page and map over a store of two reads and a day's events: the
// events as sentences and their filter by kind, the map's bands on the device's threshold, its
// sessions, the records it cannot place and its scale bar.
#include "history/HistoryMap.h"
#include "history/HistoryState.h"
#include "history/HistoryView.h"
#include "tests/history/HistoryRecords.h"
#include "tests/history/HistorySettled.h"
#include "tests/support/MainFormTest.h"

#include "base/Language.h"
#include "store/StoreRun.h"
#include "ui/HistoryForm.h"
#include "ui/TextTable.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <chrono>
#include <qcustomplot.h>

namespace {

constexpr uint32_t A = 0x03C8FD;

class HistoryPages : public TMainFormTest {
  protected:
    void TearDown() override {
        CloseRunStore();
        TMainFormTest::TearDown();
        LanguageIndex = 0;
    }
    static QString ItemText(const QCustomPlot* chart, const char* name) {
        const auto* item = chart->findChild<QCPItemText*>(QString::fromLatin1(name));
        return item && item->visible() ? item->text() : QString();
    }
    QTemporaryDir dir;
};

TEST_F(HistoryPages, EventsReadAsSentencesAndTheMapTellsSessionsThresholdAndScale) {
    ASSERT_TRUE(OpenRunStore({false, dir.filePath("records.sqlite")}));
    TArchiveReadStored stored;
    TProblem problem;
    // Two reads of one walk: the second holds the first's records and two more, one unplaced.
    const std::vector<TRecordSpec> walk = {{0, 0.1f, 15, 10, 0, 1, 55.7500f, 37.6100f},
                                           {0, 0.2f, 15, 10, 5, 1, 55.7510f, 37.6120f}};
    std::vector<TRecordSpec> again = walk;
    again.push_back({0, 0.45f, 15, 11, 0, 2, 55.7500f, 37.6100f}); // where the first walk began
    again.push_back({1, 40.f, 15, 11, 5, 2});
    ASSERT_TRUE(RecordsStore->StoreArchiveRead(ReadOfSpecs(A, 1781600000, walk), stored, problem));
    ASSERT_TRUE(RecordsStore->StoreArchiveRead(ReadOfSpecs(A, 1781700000, again), stored, problem));
    const TServiceEvent events[] = {
        {1781600100, "settings", true,
         R"({"before":{"dose_rate_threshold":"3.00E-01","sound":"on"},)"
         R"("after":{"dose_rate_threshold":"5.00E-01","sound":"on"}})"},
        {1781600200, "alarm", true,
         R"({"alarm":"dose_rate","start":1781600200,"end":1781600338,"seconds":138,)"
         R"("highest":0.614,"threshold":0.5,"unit":"uSv/h"})"},
        {1781600300, "clock", true, R"({"offset":252})"}};
    for (const TServiceEvent& e : events)
        ASSERT_TRUE(RecordsStore->StoreEvent(A, e, problem));

    form->English1->trigger();
    form->History1->trigger();
    THistoryForm* window = ::HistoryWindow(*form);
    ASSERT_NE(window, nullptr);
    window->AllButton->click();
    ASSERT_TRUE(HistorySettled(*window));

    ASSERT_EQ(window->Events->rowCount(), 3);
    EXPECT_EQ(window->Events->Text(0, 3),
              QString::fromUtf8("Settings written: dose-rate threshold 0.300 → 0.500 µSv/h"));
    EXPECT_EQ(window->Events->Text(1, 2), QStringLiteral("over"));
    EXPECT_EQ(window->Events->Text(2, 3), QStringLiteral("Clock set: device was 4 min 12 s ahead"));
    ASSERT_EQ(window->EventKindBox->count(), 7);
    window->EventKindBox->setCurrentIndex(window->EventKindBox->findData(QStringLiteral("alarm")));
    ASSERT_EQ(window->Events->rowCount(), 1);
    EXPECT_TRUE(window->Events->Text(0, 3).startsWith(QStringLiteral("Dose-rate alarm: highest")));
    EXPECT_EQ(window->EventKindBox->currentText(), QStringLiteral("Alarms"));

    // The map: the threshold the events told, two sessions, one record it cannot place.
    QCustomPlot* map = window->MapChart;
    EXPECT_EQ(window->MapLegendTitle->text(),
              QString::fromUtf8("Dose rate against the threshold 0.500 µSv/h"));
    ASSERT_EQ(window->MapSessionBox->count(), 3);
    EXPECT_TRUE(window->MapSessionBox->itemText(2).startsWith(
        QStringLiteral("Session 2: 15.06.2026 11:00")));
    EXPECT_EQ(ItemText(map, "MapNote"), QStringLiteral("1 record without a place"));
    // The scale bar once the page is laid out.
    window->Tabs->setCurrentWidget(window->MapPage);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ItemText(map, "ScaleText").isEmpty() && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(ItemText(map, "ScaleText").endsWith(QStringLiteral(" m")))
        << ItemText(map, "ScaleText").toStdString();
    // Where both walks passed, the tooltip names both records.
    const QString tip = MapTip(*StateOf(*window), QPoint(int(map->xAxis->coordToPixel(37.61)) + 2,
                                                         int(map->yAxis->coordToPixel(55.75)) - 1));
    EXPECT_TRUE(tip.startsWith(QStringLiteral("2 records here\nSession 1 · 15.06.2026 10:00:00 · "
                                              "Dose rate 0.1")))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\nSession 2 · 15.06.2026 11:00:00 · Dose rate 0.45")))
        << tip.toStdString();
    // The second session alone: its points coloured by their band, the first's faded beneath.
    window->MapSessionBox->setCurrentIndex(2);
    int coloured = 0, points = 0;
    for (int i = 0; i < map->graphCount(); ++i) {
        const QCPGraph* g = map->graph(i);
        points += g->dataCount();
        if (g->dataCount() && g->scatterStyle().brush().color().rgb() ==
                                  (0xFF000000 | RateBandRgb(TRateBand::BelowHalf)))
            coloured += g->dataCount();
    }
    EXPECT_EQ(points, 3);   // 2 records of the first read, 1 of the second
    EXPECT_EQ(coloured, 0); // 0.45 against 0.5: up to the threshold, not below half
    EXPECT_EQ(window->Records->rowCount(), 4);
}

} // namespace
