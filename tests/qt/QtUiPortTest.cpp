#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include "qt/QtUiPort.h"

namespace orv {
namespace {

// Long handlers (a measurement run, the LED reading, loading a prediction) let events run between
// steps; the widgets must take the handler's changes first, or a run shows nothing until it ends.
TEST(QtUiPortTest, LettingEventsRunFirstSyncsTheWidgets) {
    qt::QtUiPort idle;
    idle.processEvents(); // no hook set: nothing to call
    qt::QtUiPort port;
    EXPECT_TRUE(port.progressDue());
    std::vector<std::string> order;
    port.setBeforeEvents([&] { order.push_back("sync"); });
    QTimer::singleShot(0, [&] { order.push_back("event"); });
    port.processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"sync", "event"}));

    // A sync interval later the window is due to be brought up to date again.
    QThread::msleep(60);
    EXPECT_TRUE(port.progressDue());
    port.processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"sync", "event", "sync"}));
}

} // namespace
} // namespace orv
