/*
 * Checks the view that shows one demo record, and the helpers it draws with, with no board behind
 * it. Each fixture builds a DemoPageView for the variant parameter with its sound box ticked,
 * starts it, and feeds it six-word records through Show; only the button word and the slider word
 * carry data. Clicks are counted from the sounds the test services played. Suites are split by
 * variant: the shared suite runs on 1, 58 and 70, DemoPage1Test on 1, and DemoPage58Test on 58 and
 * 70, because list stepping differs between them. The country list, the slider bars' highlight and
 * the pad's outline regions are tested on their own.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <vector>

#include "DemoPageView.h"
#include "NavigationPad.h"
#include "Platform.h"
#include "SimulatedBoard.h"
#include "SliderBar.h"
#include "TestServices.h"

namespace tessel {
namespace {

// Bits of the button word, the record's first word. The first test shows kDownButton lighting the
// pad's GoDownPic and kCentreButton its OkPic, while a clear kUpButton leaves GoUpPic unlit.
constexpr std::int32_t kDownButton = 0x0001, kUpButton = 0x0002, kCentreButton = 0x0010;
constexpr std::int32_t kGoDownCmd = 0x0020, kGoUpCmd = 0x0040;
// Bits of the slider word, the record's second word. Its low byte is the absolute position, so
// 0x80C8 shows 200. kActivation is bit 15, the bit that variant 1's slider commands wait for.
constexpr std::int32_t kSliderGoDown = 0x1000, kSliderGoUp = 0x2000, kTap = 0x4000,
                       kActivation = 0x8000;

class DemoPageViewTest : public ::testing::TestWithParam<int> {
protected:
    // Members are built in declaration order, so seams and sound exist before view takes the
    // address of sound. The box is ticked before Start, so clicks play from the first record.
    DemoPageViewTest() : view(GetParam(), &sound) {
        platform::SetProgramFolder(testing::kProgramFolder);
        sound.setChecked(true);
        view.Start();
    }
    // Clears the program folder so that the next test does not inherit it.
    ~DemoPageViewTest() override { platform::SetProgramFolder(""); }
    void Show(std::int32_t buttons, std::int32_t slider) {
        // Only words 0 and 1 are set; the other four are zero.
        const std::vector<std::int32_t> record{buttons, slider, 0, 0, 0, 0};
        view.ShowRecord(record);
    }
    int Row() const { return view.SubMenuLst->currentRow(); }
    // Counts every sound played since the fixture was built, so the counts checked within a test
    // add up.
    int Clicks() const { return static_cast<int>(seams.sounds.Played().size()); }

    testing::TestServices seams;
    QCheckBox sound;
    DemoPageView view;
};

using DemoPage1Test = DemoPageViewTest;
using DemoPage58Test = DemoPageViewTest;

TEST_P(DemoPageViewTest, ShowsBothWordsBitByBitAndThePosition) {
    // 0x0155 sets bits 0, 2, 4, 6 and 8, and the labels read from index 15 down give the bit
    // string MSB first. 0x80C8 has low byte 0xC8, which is 200.
    Show(0x0155, 0x80C8);
    QString buttons, slider;
    for (int b = 15; b >= 0; --b) {
        buttons += view.OvrReg2Lbl[b]->text();
        slider += view.OvrReg3Lbl[b]->text();
    }
    EXPECT_EQ(buttons, "0000000101010101");
    EXPECT_EQ(slider, "1000000011001000");
    // Label 0 holds bit 0 yet carries the name suffix 16.
    EXPECT_EQ(view.OvrReg2Lbl[0]->objectName(), "OvrReg2Lbl_16");
    EXPECT_EQ(view.PositionTxt->text(), "200");
    // PositionTxt1 is checked only where the view has one; there it repeats the position.
    if (view.PositionTxt1 != nullptr) {
        EXPECT_EQ(view.PositionTxt1->text(), "200");
    }
    EXPECT_EQ(view.Pad.GoDownPic->BackColor(), kPadLit);
    EXPECT_EQ(view.Pad.GoUpPic->BackColor(), kPadUnlit);
    EXPECT_EQ(view.Pad.OkPic->BackColor(), kPadLit);
}

TEST_P(DemoPageViewTest, AHeldButtonClicksOnlyAfterItWasSeenReleased) {
    Show(kCentreButton, 0);
    EXPECT_EQ(Clicks(), 0);  // held since the page started
    Show(0, 0);
    // A release has now been seen, so this press clicks once. Holding the button on the next
    // record does not click again.
    Show(kCentreButton, 0);
    Show(kCentreButton, 0);
    EXPECT_EQ(Clicks(), 1);
    Show(0, 0);
    Show(kDownButton | kUpButton, kTap);
    EXPECT_EQ(Clicks(), 4);  // two buttons and the tap, one after another
    // The tap fills TapShp with 0x0000FF.
    EXPECT_EQ(view.TapShp->FillColor(), 0x0000FFu);
    // With the sound box unticked, a fresh press plays nothing.
    sound.setChecked(false);
    Show(0, 0);
    Show(kCentreButton, 0);
    EXPECT_EQ(Clicks(), 4);
}

TEST_P(DemoPageViewTest, AButtonCommandWithoutActivationMovesUpFirst) {
    view.SubMenuLst->setCurrentRow(10);
    // With both button commands set and no activation, the row goes up from 10 to 9. A lone down
    // command then brings it back to 10.
    Show(kGoUpCmd | kGoDownCmd, 0);
    EXPECT_EQ(Row(), 9);
    Show(kGoDownCmd, 0);
    EXPECT_EQ(Row(), 10);
    EXPECT_EQ(Clicks(), 0);  // button steps click only while the slider reports activation
}

INSTANTIATE_TEST_SUITE_P(Variants, DemoPageViewTest, ::testing::Values(1, 58, 70));

TEST_P(DemoPage1Test, SliderCommandsNeedActivationAndTheListStopsAtItsEnds) {
    Show(0, kSliderGoDown);
    EXPECT_EQ(Row(), 0);  // activation clear: the slider command is ignored, no command arms
    Show(0, kSliderGoUp | kActivation);
    EXPECT_EQ(Row(), 0);  // at the first item: no step, no click
    // Both slider commands with activation from row 0 move the row to 1, with one click.
    Show(0, kSliderGoDown | kSliderGoUp | kActivation);
    EXPECT_EQ(Row(), 1);
    EXPECT_EQ(Clicks(), 1);
    // The held command still steps, to row 2; the final row of 3 shows it.
    Show(0, kSliderGoDown | kActivation);
    EXPECT_EQ(Clicks(), 1);  // a held command clicks once
    // Activation alone releases the command, so the next down command steps to 3 and clicks again.
    Show(0, kActivation);
    Show(0, kSliderGoDown | kActivation);
    EXPECT_EQ(Row(), 3);
    EXPECT_EQ(Clicks(), 2);
    // 145 is the last of the 146 items; a down command there leaves the row where it is.
    view.SubMenuLst->setCurrentRow(145);
    Show(0, kSliderGoDown | kActivation);
    EXPECT_EQ(Row(), 145);
}
INSTANTIATE_TEST_SUITE_P(Variant, DemoPage1Test, ::testing::Values(1));

TEST_P(DemoPage58Test, CommandsCombineAndTheListWrapsSilently) {
    // On 58 and 70, a button down command together with a slider up command moves down. Slider
    // commands step without activation, and no step in this test clicks.
    Show(kGoDownCmd, kSliderGoUp);
    EXPECT_EQ(Row(), 1);  // Next wins
    Show(0, kSliderGoDown);
    EXPECT_EQ(Row(), 2);  // without activation, and without a click
    view.SubMenuLst->setCurrentRow(145);
    // The empty record releases the held command so that the next one steps. From 145 a down
    // command wraps to 0, and an up command from 0 wraps back to 145.
    Show(0, 0);
    Show(0, kSliderGoDown | kActivation);
    EXPECT_EQ(Row(), 0);
    Show(kGoUpCmd, kActivation);
    EXPECT_EQ(Row(), 145);
    EXPECT_EQ(view.SubMenuLst->item(145)->text(), "Zimbabwe");
    EXPECT_EQ(Clicks(), 0);
}
INSTANTIATE_TEST_SUITE_P(Variants, DemoPage58Test, ::testing::Values(58, 70));

TEST(CountryList, HoldsTheCountriesWithTheFirstSelected) {
    QCheckBox sound;
    DemoPageView view(1, &sound);
    // Items 28 and 29 both read Congo and item 106 ends in a space. Any change to the list's text
    // shows up here.
    ASSERT_EQ(view.SubMenuLst->count(), 146);
    EXPECT_EQ(view.SubMenuLst->currentRow(), 0);
    EXPECT_EQ(view.SubMenuLst->item(0)->text(), "Afghanistan");
    EXPECT_EQ(view.SubMenuLst->item(28)->text(), "Congo");
    EXPECT_EQ(view.SubMenuLst->item(29)->text(), "Congo");
    EXPECT_EQ(view.SubMenuLst->item(106)->text(), "Poland ");
    EXPECT_EQ(view.SubMenuLst->item(111)->text(), QString::fromUtf8("Sao Tom\u00e9 e Principe"));
}

TEST(SliderBar, HighlightsTheBarOfANewPositionOnly) {
    struct Case {
        int newPosition, oldPosition, highlighted;  // -1: nothing changes
    };
    // Bars come from BarOfPosition. 4 and 0 both fall in bar 0, so nothing changes. 5 against 0
    // lights bar 1. 20 and 12 share bar 2, so nothing changes. 21 against 12 lights bar 3. 200 and
    // 130 share bar 15, so nothing changes.
    const Case cases[] = {{4, 0, -1},     {5, 0, 1},    {20, 12, -1}, {21, 12, 3},
                          {200, 130, -1}, {255, 0, 15}, {0, 40, 0}};
    for (const Case& c : cases) {
        SliderBar bar;
        bar.ResetFillColors();
        bar.ShowSliderBar(c.newPosition, c.oldPosition);
        for (int i = 0; i < kBarCount; ++i) {
            // When both positions fall in one bar, every bar keeps its reset shape. Otherwise the
            // new bar takes the highlighted shape, and every other bar's third field turns from
            // 0xFFFFFF to 0xC0C0C0. The last field steps by 110 per bar from 180.
            const BarShape expected =
                c.highlighted < 0    ? BarShape{1, 0xC0C0C0, 0xFFFFFF, 300, 120, 25, 180 + 110 * i}
                : i == c.highlighted ? BarShape{2, 0xFF0000, 0xFF0000, 280, 160, 35, 180 + 110 * i}
                                     : BarShape{1, 0xC0C0C0, 0xC0C0C0, 300, 120, 25, 180 + 110 * i};
            EXPECT_EQ(bar.Bar(i), expected) << c.newPosition << " " << c.oldPosition << " " << i;
        }
    }
}

TEST(SliderBar, BarsCoverTheirPositions) {
    // Bar 0 covers 0 to 4, bar 1 covers 5 to 11, bar 2 covers 12 to 20, and bar 15 covers 117 up
    // to 255.
    const std::pair<int, int> edges[] = {{4, 0},  {5, 1},    {11, 1},   {12, 2},  {20, 2},
                                         {21, 3}, {116, 14}, {117, 15}, {255, 15}};
    for (const auto& [position, bar] : edges) EXPECT_EQ(BarOfPosition(position), bar) << position;
}

TEST(NavigationPad, OutlinesLeaveTheGroundVisibleAroundAndInsideTheFigures) {
    // The six points trace an outlined chevron. The apex arm at (13, 6) is inside; the space below
    // the inner apex at (13, 10) and the far corner (2, 2) are outside.
    const QRegion up = ChevronRegion({{6, 12}, {13, 5}, {20, 12}, {17, 12}, {13, 8}, {9, 12}});
    EXPECT_TRUE(up.contains(QPoint(13, 6)));    // the apex arm
    EXPECT_FALSE(up.contains(QPoint(13, 10)));  // below the inner apex
    EXPECT_FALSE(up.contains(QPoint(2, 2)));
    // The region for a 29 by 21 area keeps a margin of at least 1 on the left and 3 at the top.
    const QRegion ok = OkRegion({29, 21});
    EXPECT_FALSE(ok.isEmpty());
    const QRect box = ok.boundingRect();
    EXPECT_GE(box.left(), 1);
    EXPECT_GE(box.top(), 3);
    // The counter of the O is not part of the outline.
    const QRect o = (ok & QRegion(0, 0, 12, 21)).boundingRect();
    // The O is taken as the part of the region in the left 12 columns; the centre of its bounding
    // box falls in its hole.
    EXPECT_FALSE(ok.contains(o.center()));
}

}  // namespace
}  // namespace tessel
