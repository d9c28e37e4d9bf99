// The window publishing: a complete archive read's records go to the broker, and a broker that
// is down is told in the port panel's tooltip only, until it works again.
#include <gtest/gtest.h>

#include "archive/ArchiveRecords.h"
#include "archive/ArchiveView.h"
#include "base/Language.h"
#include "link/ObjectTable.h"
#include "link/SerialLink.h"
#include "publish/PublishSession.h"
#include "store/StoreRun.h"
#include "tests/support/Eventually.h"
#include "tests/support/ArchiveTabTest.h"
#include "tests/support/MqttBroker.h"
#include "tests/support/QuietDevice.h"
#include "tests/support/SimOpener.h"
#include "ui/Forms.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

class WindowPublishing : public TArchiveTabTest {
  protected:
    void SetUp() override {
        TArchiveTabTest::SetUp();
        ASSERT_TRUE(OpenRunStore({false, dir.filePath("records.sqlite")}));
        Start(300, 3);
    }
    void TearDown() override {
        CloseRunPublisher(0);
        TArchiveTabTest::TearDown();
    }
    QString Tooltip() {
        QApplication::processEvents();
        return form->StatusBar1->Panel(3)->toolTip();
    }

    TMqttBroker broker;
};

TEST_F(WindowPublishing, ACompleteReadPublishesItsRecords) {
    ASSERT_TRUE(broker.Start()) << broker.Why().toStdString();
    TMqttSubscriber subscriber(broker.Port);
    ASSERT_TRUE(Eventually([&] { return subscriber.Subscribed() >= 1; }));
    QString error;
    ASSERT_TRUE(OpenRunPublisher({broker.Url(QStringLiteral("/site")), QString()}, error));
    Button4Click(*form);
    ASSERT_TRUE(Eventually([&] { return subscriber.On("site/03C8FD/archive").size() >= 300; }));
    EXPECT_EQ(subscriber.On("site/03C8FD/archive").size(), 300u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(WindowPublishing, ABrokerThatIsDownIsToldInThePortTooltipUntilItIsBack) {
    QString error;
    ASSERT_TRUE(OpenRunPublisher({broker.Url(), QString()}, error));
    ASSERT_TRUE(Eventually([&] { return Tooltip().contains("Брокер MQTT"); }))
        << Tooltip().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_TRUE(broker.Start()) << broker.Why().toStdString();
    ASSERT_TRUE(Eventually([&] { return !Tooltip().contains("MQTT"); }, 20, 60000))
        << Tooltip().toStdString();
}

} // namespace
