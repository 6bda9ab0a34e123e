/*
 * Tests when the tab control raises Click and what it passes. For each Click, the fixture records
 * the argument and the CurrentTab read inside the handler. The expected pairs show that the
 * argument is the tab left behind and that the switch has already happened. Clicking the current
 * tab, or setting it from code, raises nothing.
 */
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <vector>

#include "SSTab.h"

using tessel::platform::SSTab;

namespace {

// Each Click as the handler sees it: the tab left and CurrentTab at that moment.
struct Seen {
    int left;
    int current;
    bool operator==(const Seen&) const = default;
};

struct TabFixture : ::testing::Test {
    TabFixture() {
        for (const char* caption : {"Demo", "Control", "Slider", "JoyPad"})
            tabs.addTab(new QWidget, caption);
        QObject::connect(&tabs, &SSTab::Click, [this](int left) {
            seen.push_back({left, tabs.CurrentTab()});
        });
        tabs.resize(400, 200);
        tabs.show();
    }
    SSTab tabs;
    std::vector<Seen> seen;
};

}  // namespace

TEST_F(TabFixture, BuildingTheTabsRaisesNoClick) {
    EXPECT_EQ(tabs.CurrentTab(), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(TabFixture, UserClickPassesTheTabLeftAfterTheChange) {
    QTabBar* bar = tabs.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    // Clicking tab 2 a second time changes nothing and adds no record.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 2}, {2, 1}}));
}

TEST_F(TabFixture, CurrentTabFromCodeClicksOnlyOnAChange) {
    tabs.setCurrentTab(0);
    tabs.setCurrentTab(3);
    tabs.setCurrentTab(3);
    tabs.setCurrentTab(0);
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 3}, {3, 0}}));
}

TEST_F(TabFixture, HandlerMovingOnSeesTheTabItLeaves) {
    // Qt runs this handler after the recording one. Its switch to tab 2 from inside Click is
    // therefore recorded as a second Click that leaves tab 1.
    QObject::connect(&tabs, &SSTab::Click, [this](int left) {
        if (left == 0) tabs.setCurrentTab(2);
    });
    tabs.setCurrentTab(1);
    EXPECT_EQ(tabs.CurrentTab(), 2);
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 1}, {1, 2}}));
}
