#include <gtest/gtest.h>

#include <QTimer>

#include "qt/QtUiPort.h"

namespace orv {
namespace {

// Long handlers (a measurement run, the LED reading, loading a prediction) let events run between
// steps; the widgets must take the handler's changes first, or a run shows nothing until it ends.
TEST(QtUiPortTest, LettingEventsRunFirstSyncsTheWidgets) {
    qt::QtUiPort port;
    port.processEvents(); // no hook set: nothing to call
    std::vector<std::string> order;
    port.setBeforeEvents([&] { order.push_back("sync"); });
    QTimer::singleShot(0, [&] { order.push_back("event"); });
    port.processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"sync", "event"}));
}

} // namespace
} // namespace orv
