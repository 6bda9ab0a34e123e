// The stage results window and its formula windows at their natural size: every named control
// has room, the chart's legend lamps included, and no caption is cut. Set TESSEL_SCREENSHOT_DIR
// to keep a picture of each.
#include "StageWindowFixture.h"
#include "WindowLayout.h"

namespace tessel {
namespace {

using namespace testing;

using Faults = std::vector<std::string>;

TEST_F(StageWindowTest, EachTabShowsEveryControlAndCaptionWhole) {
    // Stage 10 has the longest captions, " 10" in every status row.
    Open(10);
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        frm.SSTab1->setCurrentTab(tab);
        EXPECT_EQ(LayoutFaults(frm, QString("RRTabStageFrm-tab%1").arg(tab)), Faults{});
    }
}

TEST_F(StageWindowTest, TheLegendLampsShowAtTheirFullSize) {
    Open(3);
    LayoutFaults(frm);
    for (const platform::Led* lamp : frm.GraphLed) {
        SCOPED_TRACE(lamp->objectName().toStdString());
        EXPECT_GE(lamp->width(), lamp->sizeHint().width());
        EXPECT_GE(lamp->height(), lamp->sizeHint().height());
    }
}

TEST_F(StageWindowTest, TheFormulaWindowsShowTheirFormulasWhole) {
    OpenReady(11);
    for (platform::LcButton* button : {frm.ShowFormulaPos, frm.ShowFormulaNeg}) {
        SCOPED_TRACE(button->objectName().toStdString());
        WhileModal([&] { button->click(); },
                   [&](QWidget* w) { EXPECT_EQ(LayoutFaults(*w, w->objectName()), Faults{}); });
    }
}

}  // namespace
}  // namespace tessel
