#include "tests/support/ArchiveTabTest.h"

#include "archive/ArchiveRecords.h"
#include "base/Language.h"
#include "link/ObjectTable.h"
#include "link/SerialLink.h"
#include "store/StoreRun.h"
#include "tests/support/QuietDevice.h"
#include "ui/Widgets.h"

#include <QDir>

void TArchiveTabTest::SetUp() {
    before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TMainFormTest::SetUp();
    ComputeEncodedSizes(ObjectTable, ObjectTableCount);
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    SetMessageSink([this](const QString& text) { messages << text; });
}

void TArchiveTabTest::TearDown() {
    CloseRunStore();
    SetMessageSink(nullptr);
    ClosePort();
    opener.reset();
    device.reset();
    TMainFormTest::TearDown();
    QDir::setCurrent(before);
    ArchiveLoaded = false;
    LanguageIndex = 0;
}

void TArchiveTabTest::Start(int records, int pages, bool gaps) {
    ClosePort();
    opener.reset();
    TSimOptions options = QuietDevice();
    options.ArchiveRecords = records;
    options.ArchivePages = pages;
    options.ArchiveGaps = gaps;
    device = std::make_unique<TSimDevice>(options);
    opener = std::make_unique<TSimOpener>(*device, 3);
    ASSERT_NE(OpenPort(3), nullptr);
}
