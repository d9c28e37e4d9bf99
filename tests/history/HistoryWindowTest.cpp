// The history window opened as the operator does (View → History…), over a store of two reads:
// it shows the records once, follows a language switch at once, and exports what it shows with
// halvexctl's writers. Without a store the menu entry says why.
#include "history/HistoryModel.h"
#include "history/HistoryView.h"
#include "tests/history/HistoryRecords.h"
#include "tests/history/HistorySettled.h"
#include "tests/support/MainFormTest.h"

#include "base/Language.h"
#include "documents/RecordsFingerprint.h"
#include "store/StoreSession.h"
#include "ui/ContextMenu.h"
#include "ui/HistoryForm.h"
#include "ui/TextTable.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QInputDialog>
#include <QPushButton>
#include <QTimer>
#include <QTabWidget>
#include <chrono>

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
    TStoreProblem problem;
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
