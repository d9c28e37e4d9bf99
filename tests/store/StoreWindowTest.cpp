// The archive tab with a records store: three reads keep the archive once, and the erase asks
// first while the store lacks records, offering to read them before.
#include <gtest/gtest.h>

#include "archive/ArchiveRecords.h"
#include "archive/ArchiveView.h"
#include "base/Language.h"
#include "link/ObjectTable.h"
#include "link/SerialLink.h"
#include "store/StoreRun.h"
#include "tests/support/Eventually.h"
#include "tests/support/ArchiveTabTest.h"
#include "tests/support/QuietDevice.h"
#include "tests/support/SimOpener.h"
#include "ui/Forms.h"
#include "ui/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class ArchiveTabWithStore : public TArchiveTabTest {
  protected:
    void SetUp() override {
        TArchiveTabTest::SetUp();
        SetStoreProblemSink([this](const TProblem& p) { messages << p.English; });
        ASSERT_TRUE(OpenRunStore({false, dir.filePath("records.sqlite")}));
        Start(300, 3);
    }
    void TearDown() override {
        TArchiveTabTest::TearDown();
        SetStoreProblemSink({});
    }
    int64_t StoredRecords() {
        std::vector<TStoredRecord> records;
        TProblem problem;
        EXPECT_TRUE(RecordsStore->Records({}, records, problem));
        return int64_t(records.size());
    }
    // Answers the next erase question with the button captioned `button`, after noting it.
    void Answer(const QString& button) {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            buttons.clear();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            defaultButton = box->defaultButton()->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) b->click();
        });
    }

    QStringList buttons;
    QString question, defaultButton;
};

} // namespace

TEST_F(ArchiveTabWithStore, ThreeReadsKeepTheArchiveOnce) {
    for (int i = 0; i < 3; ++i)
        Button4Click(*form);
    EXPECT_EQ(StoredRecords(), 300);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ArchiveTabWithStore, TheEraseOffersOnlyReadThenEraseUntilThisRunKeptTheArchive) {
    LanguageIndex = 1;
    Answer("No");
    Button5Click(*form);
    EXPECT_TRUE(question.startsWith("No complete, trusted read of device 03C8FD's archive was "
                                    "kept in this run. Read the archive first"))
        << question.toStdString();
    EXPECT_EQ(buttons, (QStringList{"Read, then erase", "No"}));
    EXPECT_EQ(defaultButton, "No");
    EXPECT_EQ(device->Model().Commands(2), 0);

    // Once a read of this run is kept whole, the question is the plain one.
    Button4Click(*form);
    LanguageIndex = 0;
    Answer("Да");
    Button5Click(*form);
    EXPECT_EQ(question, "Стереть архив прибора? Записи будут удалены без возможности "
                        "восстановления.");
    EXPECT_EQ(device->Model().Commands(2), 1);

    // Another unit, or the same one refilled: its records are read and kept before the erase.
    Start(50, 1);
    Button4Click(*form);
    Start(40, 1);
    LanguageIndex = 1;
    Answer("Read, then erase");
    Button5Click(*form);
    EXPECT_TRUE(question.startsWith("The device's archive changed since it was read (50 records "
                                    "then, 40 now)."))
        << question.toStdString();
    EXPECT_EQ(device->Model().Commands(2), 1);
    std::vector<TStoredEvent> events;
    TProblem problem;
    ASSERT_TRUE(RecordsStore->Events(events, problem));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[1].Event.Details.contains("\"records_kept\":40"))
        << events[1].Event.Details.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ArchiveTabWithStore, NoStoreNoErase) {
    CloseRunStore();
    LanguageIndex = 1;
    // A store that cannot be opened (a folder), one given up during the read, and --no-store.
    ASSERT_FALSE(OpenRunStore({false, dir.path()}));
    Button5Click(*form);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("Without a records store nothing shows that the "
                                         "device's records are kept"))
        << messages.last().toStdString();
    ASSERT_TRUE(OpenRunStore({true}));
    messages.clear();
    Button5Click(*form);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The records store is off in this run (--no-store).") &&
                messages[0].contains("Start Halvex with a records store that works"))
        << messages[0].toStdString();
    EXPECT_EQ(device->Model().Commands(2), 0);
}

TEST_F(ArchiveTabWithStore, AServerThatIsDownIsToldInThePortTooltipOnly) {
    CloseRunStore();
    const QString down = QStringLiteral("postgresql://halvex@/dept?host=%1/none").arg(dir.path());
    ASSERT_TRUE(OpenRunStore({false, dir.filePath("records.sqlite"), down}));
    Button4Click(*form);
    EXPECT_EQ(StoredRecords(), 300);
    // The read is kept here; the push goes on the pusher's thread and is told in the tooltip.
    ASSERT_TRUE(Eventually([&] {
        QApplication::processEvents();
        return form->StatusBar1->Panel(3)->toolTip().contains("сервер недоступен");
    })) << form->StatusBar1->Panel(3)->toolTip().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    std::vector<std::pair<QString, int64_t>> unpushed;
    TProblem problem;
    ASSERT_TRUE(RecordsStore->Unpushed(unpushed, problem));
    EXPECT_EQ(unpushed[1], std::make_pair(QStringLiteral("archive_record"), int64_t(300)));
}
