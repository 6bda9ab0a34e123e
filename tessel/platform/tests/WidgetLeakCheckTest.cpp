// The test main's check that a test leaves no widget behind. Two tests fail on purpose:
// CMakeLists.txt runs each by name and checks what the test main made of it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

namespace {

class WidgetLeakCheck : public ::testing::Test {
protected:
    // A widget that was there before each test.
    static void SetUpTestSuite() { earlier = new QLabel("earlier"); }
    static void TearDownTestSuite() { delete earlier; }

    static inline QPointer<QLabel> earlier;
};

TEST_F(WidgetLeakCheck, LeavesALabelBehind) {
    auto* label = new QLabel("left behind");
    label->setObjectName("leftBehind");
}

// As many widgets at the end as at the start, one of them new, maybe where the deleted one was.
TEST_F(WidgetLeakCheck, DeletesAnEarlierLabelAndLeavesANewOne) {
    delete earlier;
    auto* label = new QLabel("left behind");
    label->setObjectName("leftBehind");
}

// A widget whose deletion is posted but not yet done when the test ends is not left behind.
TEST_F(WidgetLeakCheck, DeletesALabelLater) {
    auto* label = new QLabel("deleted later");
    label->show();
    label->deleteLater();
}

}  // namespace
