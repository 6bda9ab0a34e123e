/*
 * Tests the arrows with a table of clicks on the arrow buttons, found by name. Each case sets a
 * range, an increment, a prior Value and the buddy's text. The checks are the text afterwards,
 * whether Value matches it, and how many Change signals came. Further tests cover setValue from
 * code, stepping without a buddy, and a disabled control.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include "UpDown.h"

using tessel::platform::UpDown;

namespace {

struct ArrowCase {
    const char* name;
    int min, max, increment;
    int value;         // Value before the click
    const char* text;  // what the buddy shows before the click
    bool up;
    const char* expectedText;
    int changes;
};

class ArrowClick : public ::testing::TestWithParam<ArrowCase> {};

}  // namespace

TEST_P(ArrowClick, StepsTheBuddysNumberWithinTheRange) {
    const ArrowCase& c = GetParam();
    QLineEdit box;
    UpDown arrows;
    arrows.setMin(c.min);
    arrows.setMax(c.max);
    arrows.setIncrement(c.increment);
    arrows.setValue(c.value);
    // The buddy is bound after setValue, so the box starts empty and the text set next is what the
    // click steps from.
    arrows.setBuddy(&box);
    box.setText(c.text);
    QSignalSpy changes(&arrows, &UpDown::Change);

    const char* arrow = c.up ? "UpArrow" : "DownArrow";
    // Clicking the child button found by its object name drives the same slot a user's click
    // would.
    arrows.findChild<QToolButton*>(arrow)->click();

    EXPECT_EQ(box.text(), c.expectedText);
    EXPECT_EQ(arrows.Value(), box.text().toInt());
    EXPECT_EQ(changes.count(), c.changes);
}

// Worked cases: "1234" steps to 1284 even though Value is 100. "70000" steps down to 69950, which
// clamps to 65535 and raises Change because it differs from the typed start. "abc" does not parse,
// so Value 100 steps to 150. At 65535, a step up clamps back to the start and raises nothing.
INSTANTIATE_TEST_SUITE_P(
    UpDown, ArrowClick,
    ::testing::Values(ArrowCase{"Up", 0, 65535, 50, 100, "100", true, "150", 1},
                      ArrowCase{"Down", 0, 65535, 50, 100, "100", false, "50", 1},
                      ArrowCase{"FromTypedNumber", 0, 65535, 50, 100, "1234", true, "1284", 1},
                      ArrowCase{"StopsAtMax", 0, 65535, 50, 65500, "65500", true, "65535", 1},
                      ArrowCase{"AtMaxNoChange", 0, 65535, 50, 65535, "65535", true, "65535", 0},
                      ArrowCase{"AtMinNoChange", 0, 65535, 50, 0, "0", false, "0", 0},
                      ArrowCase{"TypedBeyondMax", 0, 65535, 50, 100, "70000", false, "65535", 1},
                      ArrowCase{"NotANumberStepsValue", 0, 65535, 50, 100, "abc", true, "150", 1},
                      ArrowCase{"NearIntLimitNoOverflow", -2147483647 - 1, 2147483647, 1000,
                                2147483000, "2147483000", true, "2147483647", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpDown, ValueFromCodeRaisesChangeOnlyOnAChange) {
    QLineEdit box;
    UpDown arrows;
    arrows.setMax(65000);
    arrows.setBuddy(&box);
    QSignalSpy changes(&arrows, &UpDown::Change);

    arrows.setValue(40);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(box.text(), "40");
    arrows.setValue(40);
    EXPECT_EQ(changes.count(), 1);
    // 70000 clamps to Max 65000, a change from 40, so the count rises.
    arrows.setValue(70000);
    EXPECT_EQ(arrows.Value(), 65000);
    EXPECT_EQ(changes.count(), 2);
}

TEST(UpDown, WithoutBuddyTheArrowsStepValue) {
    UpDown arrows;
    arrows.setMax(65000);
    arrows.setValue(40);
    QSignalSpy changes(&arrows, &UpDown::Change);

    // The default increment is 1, so each step moves Value by one and raises Change.
    arrows.StepUp();
    EXPECT_EQ(arrows.Value(), 41);
    arrows.StepDown();
    arrows.StepDown();
    EXPECT_EQ(arrows.Value(), 39);
    EXPECT_EQ(changes.count(), 3);
}

TEST(UpDown, DisabledArrowsDoNothing) {
    UpDown arrows;
    arrows.setMax(10);
    arrows.setEnabled(false);
    QSignalSpy changes(&arrows, &UpDown::Change);
    // click() does nothing on a disabled button, and the buttons are disabled along with their
    // parent, so Step never runs.
    arrows.findChild<QToolButton*>("UpArrow")->click();
    EXPECT_EQ(arrows.Value(), 0);
    EXPECT_EQ(changes.count(), 0);
}
