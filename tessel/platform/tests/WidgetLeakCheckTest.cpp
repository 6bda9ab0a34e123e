// The test main's check that a test leaves no widget behind. The first test fails on purpose:
// CMakeLists.txt runs each by name and checks what the test main made of it.
#include <gtest/gtest.h>

#include <QLabel>

namespace {

TEST(WidgetLeakCheck, LeavesALabelBehind) {
    auto* label = new QLabel("left behind");
    label->setObjectName("leftBehind");
}

// A widget whose deletion is posted but not yet done when the test ends is not left behind.
TEST(WidgetLeakCheck, DeletesALabelLater) {
    auto* label = new QLabel("deleted later");
    label->show();
    label->deleteLater();
}

}  // namespace
