// The demonstration window of each variant at its natural size, page by page: every named
// control has room and no caption is cut, the menu list's country names included. Set
// TESSEL_SCREENSHOT_DIR to keep a picture of each page.
#include <QGroupBox>
#include <QLabel>
#include <memory>

#include "DemoFixture.h"
#include "EvalBoard2Frm.h"
#include "EvalBoard3Frm.h"
#include "EvalBoard4Frm.h"
#include "WindowLayout.h"

namespace tessel {
namespace {

using namespace testing;

std::unique_ptr<EvalBoardFrm> Window(int boardType) {
    if (boardType == 58) return std::make_unique<EvalBoard3Frm>();
    if (boardType == 70) return std::make_unique<EvalBoard4Frm>();
    return std::make_unique<EvalBoard2Frm>();
}

class DemoLayoutTest : public DemoBoardTest, public ::testing::WithParamInterface<int> {
protected:
    DemoLayoutTest() : DemoBoardTest(GetParam()) {}
};

TEST_P(DemoLayoutTest, EveryPageShowsEachControlAndCaptionWhole) {
    const auto frm = Window(GetParam());
    frm->Form_Load();
    // Before the ready timer no page runs, so each page shows as it was laid out.
    for (int page = 0; page < frm->EvalBoardDemoTab->count(); ++page) {
        SCOPED_TRACE(frm->EvalBoardDemoTab->tabText(page).toStdString());
        frm->EvalBoardDemoTab->setCurrentTab(page);
        EXPECT_EQ(LayoutFaults(*frm, QString("%1-page%2").arg(frm->objectName()).arg(page)),
                  std::vector<std::string>{});
    }
}

TEST_P(DemoLayoutTest, AbsolutePositionsStandsBesideBitsSevenToZeroOfTheSliderWord) {
    const auto frm = Window(GetParam());
    frm->Form_Load();
    LayoutFaults(*frm);
    QLabel* caption = nullptr;
    for (auto* label : frm->DemoView->findChildren<QLabel*>())
        if (label->text() == "Absolute Positions") caption = label;
    ASSERT_NE(caption, nullptr);
    const auto rowOf = [&](int bit) {
        const QLabel* cell = frm->DemoView->OvrReg3Lbl[static_cast<std::size_t>(bit)];
        return QRect(cell->mapTo(frm.get(), QPoint(0, 0)), cell->size());
    };
    const QRect spans(caption->mapTo(frm.get(), QPoint(0, 0)), caption->size());
    EXPECT_LE(spans.top(), rowOf(7).top());
    EXPECT_GE(spans.bottom(), rowOf(0).bottom());
    EXPECT_GT(spans.top(), rowOf(8).top());
}

// Firmware 70 shows its position without a frame.
class FramedPositionTest : public DemoLayoutTest {};

TEST_P(FramedPositionTest, TheAbsolutePositionShowsInItsFrame) {
    const auto frm = Window(GetParam());
    frm->Form_Load();
    frm->EvalBoardDemoTab->setCurrentTab(2);
    LayoutFaults(*frm);
    // Firmware 58 shows it beside the position ratio, the parameter that scales it.
    QLineEdit* box =
        GetParam() == 1 ? frm->SliderView->AbsPositionTxt : frm->SliderView->AbsolutePosTxt;
    ASSERT_NE(box, nullptr);
    const auto* frame = qobject_cast<QGroupBox*>(box->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "Absolute Position");
    EXPECT_TRUE(box->isVisibleTo(frm.get()));
    if (GetParam() == 58) {
        EXPECT_EQ(frm->Parameters->PosRatioTxt->parentWidget(), frame);
    }
}

INSTANTIATE_TEST_SUITE_P(EachVariant, DemoLayoutTest, ::testing::Values(1, 58, 70));
INSTANTIATE_TEST_SUITE_P(Variants1And58, FramedPositionTest, ::testing::Values(1, 58));

}  // namespace
}  // namespace tessel
