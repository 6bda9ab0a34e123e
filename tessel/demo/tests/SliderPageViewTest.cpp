/*
 * Checks how SliderPageView turns raw slider records into texts, lamp colours, gauges and chart
 * traces for the firmware variants 1, 58 and 70. It then drives a whole form over the simulated
 * board of DemoBoardTest to check chart scaling, lamp colours across page changes and how far a
 * held touch fills the gauges and chart. The unit tests build a view, hand ShowRecord a vector of
 * words and read the widgets back. The fixture tests load the form, select the Slider tab and let
 * its page loop run on the test clock. Handlers given to OnPass look at the view on each pass and
 * end the loop by switching tabs or closing the form.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "DemoFixture.h"
#include "EvalBoard3Frm.h"
#include "SliderPageView.h"

namespace tessel {
namespace {

// Colours are in the 0x00BBGGRR order that ShownColour also builds, so red sits in the low byte.
constexpr std::uint32_t kRed = 0x0000FF, kWhite = 0xFFFFFF;

// Lamp colours in lamp order, ready to compare as a whole with a RedAt pattern.
std::vector<std::uint32_t> LampColors(const std::array<ShapeLamp*, 8>& lamps) {
    std::vector<std::uint32_t> colors;
    for (const ShapeLamp* lamp : lamps) colors.push_back(lamp->BackColor());
    return colors;
}

// The expected lamp pattern: all eight lamps white except the listed indices. For example,
// RedAt({0, 7}) gives red, six whites, red.
std::vector<std::uint32_t> RedAt(std::initializer_list<int> bits) {
    std::vector<std::uint32_t> colors(8, kWhite);
    for (const int b : bits) colors[static_cast<std::size_t>(b)] = kRed;
    return colors;
}

// Values are thousandths and trailing zeros are dropped: 500 gives "0.5", 2000 gives "2", and 0
// gives "0" with no decimal point.
TEST(Thousandths, PlainDecimalFractions) {
    EXPECT_EQ(Thousandths(1), "0.001");
    EXPECT_EQ(Thousandths(500), "0.5");
    EXPECT_EQ(Thousandths(-1234), "-1.234");
    EXPECT_EQ(Thousandths(2000), "2");
    EXPECT_EQ(Thousandths(0), "0");
    EXPECT_EQ(Thousandths(-32767), "-32.767");
}

TEST(SliderPage1, ShowsStatusWordsSensorsTapAndMarker) {
    SliderPageView view(1);
    view.ResetShapeColors();
    // Word 10, 0x0105, is shown in hex as "105", and its set bits 0 and 2 are the lamps expected
    // red below. Word 11, 0xA, is shown as "A".
    const std::vector<std::int32_t> record{0x40C8, 0,  10, 11,    12,     13,
                                           14,     15, 16, 65535, 0x0105, 0xA};
    view.ShowRecord(record);
    EXPECT_EQ(view.Shape2->BackColor(), kRed);
    EXPECT_EQ(view.TapShp->FillColor(), kRed);
    EXPECT_EQ(view.LwrThresStatRegTxt->text(), "0");
    EXPECT_EQ(view.UppThresStatRegTxt->text(), "105");
    EXPECT_EQ(view.ProxStatRegTxt->text(), "A");
    EXPECT_EQ(view.AbsPositionTxt->text(), "200");
    EXPECT_EQ(LampColors(view.IntShp), RedAt({0, 2}));  // bit 8 has no lamp
    EXPECT_EQ(view.SensorValueLbl[7]->text(), "65535");
    EXPECT_EQ(view.SensorSlider[0]->Value(), 10);
    EXPECT_EQ(view.AbsolutePosPlot->TracePoints(0).Count(), 1);
    EXPECT_EQ(view.SliderPic->MarkerTop(), 187);  // 200 x 14 twips

    // Redraws the marker directly. The tops match 14 twips a position at 15 twips a pixel,
    // rounded: 15 gives 210 / 15 = 14, and 5 gives 70 / 15 ≈ 4.67, so 5.
    for (const auto& [position, top] : {std::pair{0, 0}, {15, 14}, {5, 5}}) {
        view.SliderPic->DrawSliderMarker(position);
        EXPECT_EQ(view.SliderPic->MarkerTop(), top) << position;
    }
}

TEST(SliderPage58, SignedWordsThousandthsLampsAndTraces) {
    SliderPageView view(58);
    // Words 10 and 11 are sign and magnitude. 0x84D2 has bit 15 set and 0x04D2 = 1234, so it is
    // -1234 and shows as "-1.234". 0x8005 is -5.
    const std::vector<std::int32_t> record{1,  2,  3,      4,      5,   6,   7,     8,
                                           80, 90, 0x84D2, 0x8005, 300, 128, 0x0F81};
    view.ShowRecord(record);
    EXPECT_EQ(view.MeanTxt->text(), "80");
    EXPECT_EQ(view.ReverseMeanTxt->text(), "90");
    EXPECT_EQ(view.PositionRatioTxt->text(), "-1.234");
    EXPECT_EQ(view.UnscaledDispTxt->text(), "-5");
    EXPECT_EQ(view.PosDispTxt->text(), "300");
    EXPECT_EQ(view.AbsolutePosTxt->text(), "128");
    EXPECT_EQ(view.PosSlider->Value(), 128);
    // Segment gauges take words 0 to 7 in order, so gauge 7 shows the eighth word, 8.
    EXPECT_EQ(view.SegmentSlider[7]->Value(), 8);
    // Word 14, 0x0F81, lights lamps 0 and 7 from its low byte 0x81; its bits 8 to 11 light
    // nothing.
    EXPECT_EQ(LampColors(view.Int2ShpX), RedAt({0, 7}));
    // Five traces on three axis groups, two per group and trace 4 alone. One record adds one point
    // to each trace.
    const std::pair<int, int> traceGroups[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    for (const auto& [trace, group] : traceGroups) {
        EXPECT_EQ(view.SliderPlot->TraceAxis(trace), group) << trace;
        EXPECT_EQ(view.SliderPlot->TracePoints(trace).Count(), 1) << trace;
    }
    EXPECT_EQ(view.SliderPlot->TracePoints(2).At(0), -5);
    EXPECT_EQ(view.SliderPlot->TraceColor(), 0xFF0000u);  // trace 4, blue
    // 0x8000 is a minus zero in sign-and-magnitude form, and it must show as "0", not "-0".
    view.ShowRecord(std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0});
    EXPECT_EQ(view.PositionRatioTxt->text(), "0");
}

TEST(SliderPage70, FiguresAndOnlyTheLowEightTouchFlags) {
    SliderPageView view(70);
    view.ResetShapeColors();
    // Word 8, 0x0F00, has none of its low eight bits set, so no lamp lights even though bits 8 to
    // 11 are set.
    const std::vector<std::int32_t> record{9, 8, 7, 6, 5, 4, 3, 2, 0x0F00, 64, 3, 100, 77, 0};
    view.ShowRecord(record);
    EXPECT_EQ(LampColors(view.Int2ShpX), RedAt({}));
    EXPECT_EQ(view.AbsolutePos->text(), "64");
    EXPECT_EQ(view.DisplacementTxt->text(), "3");
    EXPECT_EQ(view.NbOfPositionsTxt->text(), "100");
    EXPECT_EQ(view.UnScaledTxt->text(), "77");
    EXPECT_EQ(view.SliderPlot->TraceAxis(0), 0);
    EXPECT_EQ(view.SliderPlot->TraceAxis(1), 1);
}

class SliderParametersScaleTest : public testing::DemoBoardTest {
protected:
    SliderParametersScaleTest() : DemoBoardTest(58) {}
};

// Form_Load scales the position gauge to 100 positions and sets each chart axis group's scale and
// view. Editing the number of positions on tab 1 to 64 then rescales the gauge to 64 and lowers
// axis 2's view top from 125 to 89.
TEST_F(SliderParametersScaleTest, LoadAndEditsRescaleTheGaugeAndTheChart) {
    EvalBoard3Frm frm;
    frm.Form_Load();
    platform::StripChart& chart = *frm.SliderView->SliderPlot;
    EXPECT_EQ(frm.SliderView->PosSlider->FullScale(), 100);
    chart.setCurrentAxis(1);
    EXPECT_EQ(
        (std::vector<int>{chart.ScaleMax(), chart.ScaleMin(), chart.ViewMax(), chart.ViewMin()}),
        (std::vector<int>{120, -80, 80, -40}));
    chart.setCurrentAxis(2);
    EXPECT_EQ(chart.ScaleMax(), 110);
    EXPECT_EQ(chart.ViewMax(), 125);

    frm.EvalBoardDemoTab->setCurrentTab(1);
    frm.show();
    seams.clock.Advance(250);
    frm.Parameters->NbOfPositionsTxt->setText("64");
    EXPECT_EQ(frm.SliderView->PosSlider->FullScale(), 64);
    chart.setCurrentAxis(2);
    EXPECT_EQ(chart.ViewMax(), 89);
}

// What a lamp shows on screen, as 0x00BBGGRR.
std::uint32_t ShownColour(ShapeLamp* lamp) {
    // Reads the painted pixel at the lamp's centre rather than BackColor, so a colour that was set
    // but not painted does not pass.
    const QColor c = lamp->grab().toImage().pixelColor(lamp->rect().center());
    return static_cast<std::uint32_t>(c.blue() << 16 | c.green() << 8 | c.red());
}

class SliderLampsTest : public testing::DemoBoardTest, public ::testing::WithParamInterface<int> {
protected:
    // Board register 7 is written before Form_Load so that the load already sees it.
    SliderLampsTest() : DemoBoardTest(GetParam()), frm(GetParam(), "EvalBoardFrm", nullptr) {
        sim().WriteBoardRegister(7, 0x02);
        frm.Form_Load();
    }
    // The lamps coloured by the slider record: Shape2 (firmware 1) and the eight bit lamps.
    std::vector<ShapeLamp*> RecordLamps() const {
        SliderPageView& v = *frm.SliderView;
        std::vector<ShapeLamp*> lamps(v.IntShp.begin(), v.IntShp.end());
        // Variants other than 1 use the Int2ShpX lamps instead of IntShp. Indices 0 to 7 stay the
        // bit lamps, so lamps[2] and lamps[3] are segments 2 and 3.
        if (GetParam() != 1) lamps.assign(v.Int2ShpX.begin(), v.Int2ShpX.end());
        if (v.Shape2 != nullptr) lamps.push_back(v.Shape2);
        return lamps;
    }
    std::vector<std::uint32_t> Shown() const {
        std::vector<std::uint32_t> colours;
        for (ShapeLamp* lamp : RecordLamps()) colours.push_back(ShownColour(lamp));
        return colours;
    }
    EvalBoardFrm frm;
};

TEST_P(SliderLampsTest, EnteringThePageKeepsTheColoursOfTheLastShownRecord) {
    sim().TouchSensor(2, 100);
    sim().TouchSensor(3, 100);
    std::vector<std::uint32_t> left, entered;
    // Leave for the Control page once a record has lit the lamps of segments 2 and 3.
    OnPass([&](int) {
        const std::vector<ShapeLamp*> lamps = RecordLamps();
        if (!left.empty() || lamps[2]->BackColor() != kRed || lamps[3]->BackColor() != kRed) return;
        if (GetParam() == 1 && frm.SliderView->Shape2->BackColor() != kRed) return;
        left = Shown();
        frm.EvalBoardDemoTab->setCurrentTab(1);
    });
    frm.EvalBoardDemoTab->setCurrentTab(2);
    frm.show();
    // Running the clock lets the Slider page loop show records until the handler leaves the page.
    seams.clock.Advance(250);
    ASSERT_FALSE(left.empty()) << "no record lit the lamps";
    ASSERT_FALSE(frm.PageLoopRunning());

    // Back to the Slider page: at its first pass no record has been shown yet.
    OnPass([&](int) {
        if (entered.empty()) entered = Shown();
        frm.close();
    });
    frm.EvalBoardDemoTab->setCurrentTab(2);
    EXPECT_EQ(entered, left);
    // Confirms that the compared colours include a lit lamp, so two all-white states cannot pass
    // as equal.
    EXPECT_EQ(left[2], kRed);
}

INSTANTIATE_TEST_SUITE_P(Variants, SliderLampsTest, ::testing::Values(1, 58, 70));

// The Slider page of firmware 58 or 70 with a finger held on the board, stopped once a few
// records have been shown.
class SliderRangesTest : public testing::DemoBoardTest, public ::testing::WithParamInterface<int> {
protected:
    SliderRangesTest() : DemoBoardTest(GetParam()), frm(GetParam(), "EvalBoardFrm", nullptr) {
        sim().WriteBoardRegister(7, 0x02);
        frm.Form_Load();
        frm.EvalBoardDemoTab->setCurrentTab(2);
        frm.show();
    }
    SliderPageView& view() { return *frm.SliderView; }
    // Ends the loop exactly five chart points after the touch. The first call starts the loop by
    // running the clock; later calls re-enter tab 2 once the form is ready. The assertion fails if
    // the loop stopped at any other count.
    void ShowRecordsWhileTouching(int sensor) {
        sim().ReleaseAll();
        sim().TouchSensor(sensor, 100);
        const platform::StripChart& chart = *view().SliderPlot;
        const auto shown = chart.TracePoints(0).Count() + 5;
        OnPass([&](int) {
            if (chart.TracePoints(0).Count() == shown) frm.EvalBoardDemoTab->setCurrentTab(1);
        });
        if (frm.Flags().FormReady) {
            frm.EvalBoardDemoTab->setCurrentTab(2);
        } else {
            seams.clock.Advance(250);
        }
        ASSERT_EQ(chart.TracePoints(0).Count(), shown) << "the loop did not end as planned";
    }
    // The newest point of a trace, taken after the loop has ended.
    double LastPoint(int trace) const {
        const platform::TraceRing& points = frm.SliderView->SliderPlot->TracePoints(trace);
        return points.At(points.Count() - 1);
    }
    // Where a value stands in the range the chart shows for an axis group: 0 at the bottom, 1 at
    // the top.
    double ChartShare(int group, double value) {
        platform::StripChart& chart = *view().SliderPlot;
        chart.setCurrentAxis(group);
        // Switches the chart's current axis as a side effect. For example, a view of -40 to 80
        // puts the value 20 at (20 + 40) / 120 = 0.5.
        return (value - chart.ViewMin()) / (chart.ViewMax() - chart.ViewMin());
    }
    static double GaugeShare(const Gauge* gauge) { return gauge->Value() / gauge->FullScale(); }
    EvalBoardFrm frm;
};

// A full touch on sensor 5 must fill more than half of segment gauge 5 but never reach its full
// scale.
TEST_P(SliderRangesTest, AFullTouchFillsMostOfItsSegmentGaugeWithoutPassingIt) {
    ShowRecordsWhileTouching(5);
    const double share = GaugeShare(view().SegmentSlider[5]);
    EXPECT_GT(share, 0.5);
    EXPECT_LT(share, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Variants, SliderRangesTest, ::testing::Values(58, 70));

using Slider70RangesTest = SliderRangesTest;

TEST_P(Slider70RangesTest, ChartAndPositionGaugeSpanThePositionsFromEndToEnd) {
    // Sensor 7 is the far end: the unscaled position, the absolute position and the position gauge
    // must each reach about the top of their range without passing it. Sensor 0 then brings them
    // back to about the bottom.
    ShowRecordsWhileTouching(7);
    const double unscaled = LastPoint(0);
    const double position = LastPoint(1);
    EXPECT_GT(unscaled, 800) << "the finger is at the far end";
    EXPECT_NEAR(ChartShare(0, unscaled), 1.0, 0.05);
    EXPECT_LE(ChartShare(0, unscaled), 1.0);
    EXPECT_NEAR(ChartShare(1, position), 1.0, 0.05);
    EXPECT_LE(ChartShare(1, position), 1.0);
    EXPECT_NEAR(GaugeShare(view().PosSlider), 1.0, 0.05);
    EXPECT_LE(GaugeShare(view().PosSlider), 1.0);

    ShowRecordsWhileTouching(0);
    EXPECT_NEAR(ChartShare(0, LastPoint(0)), 0, 0.05);
    EXPECT_NEAR(GaugeShare(view().PosSlider), 0, 0.05);
}

// The unscaled position's range is labelled on the left; the absolute position, in a range of
// its own, on the right. Variant 58's three groups keep the left scale alone.
TEST_P(SliderRangesTest, EachPositionRangeHasItsOwnScale) {
    // -1 stands for no right scale, as variant 58 expects.
    EXPECT_EQ(view().SliderPlot->RightScaleAxis(), GetParam() == 70 ? 1 : -1);
}

// The end-to-end test runs for 70 only, through this alias. SliderRangesTest's own tests run for
// both 58 and 70.
INSTANTIATE_TEST_SUITE_P(Variant70, Slider70RangesTest, ::testing::Values(70));

}  // namespace
}  // namespace tessel
