// The notification area's messages on Windows (run under Wine by tools/test-windows): each
// notice is answered later, an update in place keeps its id, and a closed one is not updated.
#include "alarm/DesktopNotice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct TAnswer {
    bool Delivered = false;
    QString Why;
    quint32 Id = 0;
};

// Shows `notice` and waits in the event loop for its answer (none within a minute: empty).
std::optional<TAnswer> Show(quint32 replaces, const TDesktopNotice& notice) {
    std::optional<TAnswer> answer;
    ShowDesktopNotice(replaces, notice, [&answer](bool delivered, const QString& why, quint32 id) {
        answer = TAnswer{delivered, why, id};
    });
    EXPECT_FALSE(answer) << "answered before the event loop ran";
    QElapsedTimer waited;
    waited.start();
    while (!answer && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return answer;
}

TEST(DesktopNoticeTray, AnAlarmIsShownUpdatedInPlaceAndClosed) {
    int argc = 1;
    char name[] = "desktop_notice_tray_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const auto first =
        Show(0, {QStringLiteral("⚠ Порог мощности дозы"), QStringLiteral("0.52 µSv/h"), true});
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Delivered) << first->Why.toStdString();
    EXPECT_NE(first->Id, 0u);

    const auto update = Show(
        first->Id, {QStringLiteral("⚠ Порог мощности дозы"), QStringLiteral("0.61 µSv/h"), false});
    ASSERT_TRUE(update && update->Delivered);
    EXPECT_EQ(update->Id, first->Id);

    CloseDesktopNotice(first->Id);
    CloseDesktopNotice(0);
    // Closed: asking to replace it shows a new notification.
    const auto after = Show(first->Id, {QStringLiteral("Alarm"), QStringLiteral("again"), true});
    ASSERT_TRUE(after && after->Delivered);
    EXPECT_NE(after->Id, first->Id);
}

} // namespace
