/*
 * Tests the strip chart through its properties and its pictures: each axis group's scale and view
 * limits, the group a trace joins, ignored input, the ring behind each trace, filling and
 * scrolling, pausing on a click, the count and width of paints, and the right-hand scale. Trace
 * colours are written as numbers in blue-green-red order. The helpers then scan the grabbed images
 * for the exact matching QColor.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <limits>

#include "StripChart.h"

using tessel::platform::StripChart;

namespace {

struct ChartFixture : ::testing::Test {
    ChartFixture() { chart.resize(400, 200); }

    // Tests that count paints or read the screen need an exposed window. An ASSERT inside this
    // void helper only returns from the helper.
    void ShowChart() {
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }
    // Pushes from, from + 1, and so on, so a ring's At(i) shows which point it still holds.
    void AddRamp(int trace, int count, double from = 0) {
        for (int i = 0; i < count; ++i) chart.AddPoint(trace, from + i);
    }
    // Makes the group current first, because the four limit setters act on whichever group is
    // current.
    void SetGroup(int axis, int scaleMin, int scaleMax, int viewMin, int viewMax) {
        chart.setCurrentAxis(axis);
        chart.setScaleMax(scaleMax);
        chart.setScaleMin(scaleMin);
        chart.setViewMax(viewMax);
        chart.setViewMin(viewMin);
    }
    // grab renders the widget afresh from its state, whether or not it is shown.
    QImage Picture() { return chart.grab().toImage(); }

    StripChart chart;
};

// Counts paints, to see that points are not painted one by one.
struct PaintCounter : QObject {
    // Returning false lets each paint still reach the chart.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

// The bounding rectangle of every paint.
struct PaintAreas : QObject {
    // A paint event's rect is the bounding rectangle of the region being repainted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            areas.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    std::vector<QRect> areas;
};

// The leftmost and rightmost columns holding the colour, or -1s.
std::pair<int, int> ColumnsOf(const QImage& image, QColor colour) {
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour) {
                if (left < 0) left = x;
                right = x;
                // One hit in a column is enough, so the scan moves on to the next x.
                break;
            }
    return {left, right};
}

int DifferentPixels(const QImage& a, const QImage& b) {
    // Images of different sizes report more differing pixels than a holds, so a size mismatch
    // never reads as equal.
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) different += a.pixel(x, y) != b.pixel(x, y);
    return different;
}

bool HasColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

}  // namespace

TEST_F(ChartFixture, EachAxisGroupHoldsItsOwnLimits) {
    SetGroup(0, 0, 100, 0, 50);
    SetGroup(1, -80, 120, -40, 80);
    SetGroup(2, 0, 110, 0, 125);  // a view beyond the scale is kept as written
    // Axis 3 is beyond the three groups and is ignored, so group 2 stays current.
    chart.setCurrentAxis(3);
    EXPECT_EQ(chart.CurrentAxis(), 2);

    const int expected[3][4] = {{0, 100, 0, 50}, {-80, 120, -40, 80}, {0, 110, 0, 125}};
    for (int axis = 0; axis < 3; ++axis) {
        chart.setCurrentAxis(axis);
        EXPECT_EQ(chart.ScaleMin(), expected[axis][0]) << axis;
        EXPECT_EQ(chart.ScaleMax(), expected[axis][1]) << axis;
        EXPECT_EQ(chart.ViewMin(), expected[axis][2]) << axis;
        EXPECT_EQ(chart.ViewMax(), expected[axis][3]) << axis;
    }
}

TEST_F(ChartFixture, TraceJoinsTheGroupCurrentWhenFirstSetUp) {
    chart.setCurrentAxis(0);
    chart.setCurrentTrace(0);
    chart.setTraceColor(0xFF0000);
    chart.setCurrentAxis(1);
    chart.setCurrentTrace(2);
    chart.setTraceColor(0x0000FF);
    chart.setCurrentAxis(2);
    // AddPoint alone sets trace 4 up, so it joins group 2, the group current at that moment.
    chart.AddPoint(4, 7);

    chart.setCurrentAxis(0);
    // Setting trace 4 up again under group 0 leaves it in group 2, and ClearChart keeps that.
    chart.setCurrentTrace(4);
    chart.setTraceColor(0x00FF00);
    chart.ClearChart();
    chart.AddPoint(2, 1);

    EXPECT_EQ(chart.TraceAxis(0), 0);
    EXPECT_EQ(chart.TraceAxis(2), 1);
    EXPECT_EQ(chart.TraceAxis(4), 2);
    // Trace 5 was never set up, so it belongs to no group.
    EXPECT_EQ(chart.TraceAxis(5), -1);
    // TraceColor reads the current trace, 4, whose colour was set last.
    EXPECT_EQ(chart.TraceColor(), 0x00FF00u);
}

TEST_F(ChartFixture, CurrentTraceReadsBackAndBadInputIsIgnored) {
    chart.setCurrentTrace(12);
    EXPECT_EQ(chart.CurrentTrace(), 12);
    // The test expects trace 12, a negative trace, NaN and infinity all to add nothing, and trace
    // 12's colour to read 0.
    chart.setTraceColor(0x123456);
    chart.AddPoint(12, 1);
    chart.AddPoint(-1, 1);
    chart.AddPoint(0, std::numeric_limits<double>::quiet_NaN());
    chart.AddPoint(0, std::numeric_limits<double>::infinity());
    for (int t = 0; t < StripChart::kTraces; ++t) EXPECT_EQ(chart.TracePoints(t).Count(), 0) << t;
    EXPECT_EQ(chart.TraceColor(), 0u);
}

TEST_F(ChartFixture, ClearChartErasesEveryTraceAndKeepsColours) {
    for (int t = 0; t < StripChart::kTraces; ++t) AddRamp(t, 10);
    chart.setCurrentTrace(11);
    chart.setTraceColor(0x808000);
    chart.ClearChart();
    for (int t = 0; t < StripChart::kTraces; ++t) EXPECT_EQ(chart.TracePoints(t).Count(), 0) << t;
    // Clearing drops points but keeps each trace's colour.
    EXPECT_EQ(chart.TraceColor(), 0x808000u);
    AddRamp(3, 2, 40);
    // The cleared ring starts empty, so the first new point, 40, is the oldest.
    EXPECT_EQ(chart.TracePoints(3).At(0), 40);
}

TEST_F(ChartFixture, RingKeepsTheNewestBufferPoints) {
    chart.setViewPoints(200);
    chart.setBufferPoints(200);
    AddRamp(0, 250);
    const auto& ring = chart.TracePoints(0);
    ASSERT_EQ(ring.Count(), 200);
    // 250 points into 200 slots keep 50 through 249.
    EXPECT_EQ(ring.At(0), 50);
    EXPECT_EQ(ring.At(199), 249);

    chart.setBufferPoints(100);
    ASSERT_EQ(ring.Count(), 100);
    // Shrinking to 100 keeps the newest hundred, 150 through 249.
    EXPECT_EQ(ring.At(0), 150);
    EXPECT_EQ(ring.At(99), 249);

    chart.setBufferPoints(300);
    AddRamp(0, 250, 250);
    ASSERT_EQ(ring.Count(), 300);
    // Growing to 300 and adding 250 through 499 gives 350 points, of which the newest 300 are 200
    // through 499.
    EXPECT_EQ(ring.At(0), 200);
    EXPECT_EQ(ring.At(299), 499);

    chart.setBufferPoints(0);
    // A capacity of 0 is raised to 1, which keeps only the newest point, 499.
    EXPECT_EQ(chart.BufferPoints(), 1);
    EXPECT_EQ(ring.Count(), 1);
    EXPECT_EQ(ring.At(0), 499);
}

TEST_F(ChartFixture, TheChartFillsFromTheLeftThenScrolls) {
    chart.setViewPoints(20);
    chart.setBufferPoints(10);
    chart.setTraceColor(0x00FF00);
    for (int i = 0; i < 5; ++i) chart.AddPoint(0, 30000);
    // Five points of a 20-point view sit at the left edge, not the right.
    const auto [firstLeft, firstRight] = ColumnsOf(Picture(), Qt::green);
    EXPECT_LT(firstLeft, chart.width() / 5);
    EXPECT_LT(firstRight, chart.width() / 3);

    // A buffer shorter than the view: the newest point still reaches the right edge.
    for (int i = 0; i < 25; ++i) chart.AddPoint(0, 30000);
    const auto [left, right] = ColumnsOf(Picture(), Qt::green);
    // Only the ten newest of the 30 points are kept, so they fill the right half of the 20-point
    // view.
    EXPECT_GT(left, chart.width() / 2);
    EXPECT_GT(right, chart.width() - 10);
}

TEST_F(ChartFixture, AClickPausesAndFreezesThePictureAndASecondResumes) {
    ShowChart();
    SetGroup(0, 0, 100, 0, 100);
    chart.setTraceColor(0x00FF00);
    AddRamp(0, 50);

    QTest::mouseClick(&chart, Qt::LeftButton);
    ASSERT_TRUE(chart.Paused());
    const QImage paused = Picture();
    EXPECT_TRUE(HasColour(paused, Qt::green));
    // While paused, new points still enter the ring and a view change is accepted, yet the picture
    // stays as it was at the click.
    AddRamp(0, 50, 50);
    chart.setViewMax(400);
    EXPECT_EQ(Picture(), paused);
    EXPECT_EQ(chart.TracePoints(0).Count(), 100);

    QTest::mouseClick(&chart, Qt::LeftButton);
    EXPECT_FALSE(chart.Paused());
    // Resuming draws the 50 newer points and the wider view, so the picture changes.
    EXPECT_NE(Picture(), paused);
}

TEST_F(ChartFixture, PointsOfARecordCostOnePaint) {
    ShowChart();
    PaintCounter counter;
    chart.installEventFilter(&counter);
    for (int record = 0; record < 200; ++record)
        for (int t = 0; t < StripChart::kTraces; ++t) chart.AddPoint(t, record);
    // The test expects every AddPoint made before the event loop runs to be painted together, in
    // one or two paints.
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 2);
}

TEST_F(ChartFixture, ThreeTracesPaintInTheirOwnColoursAndGroups) {
    SetGroup(0, 0, 65535, 30000, 36000);
    SetGroup(1, -200, 200, -100, 100);
    SetGroup(2, 0, 10, 0, 10);
    const std::uint32_t colours[3] = {0xFF0000, 0x0000FF, 0x008000};  // blue, red, green
    for (int i = 0; i < 300; ++i) {
        const double wave[3] = {33000 + 2500 * std::sin(i / 15.0), 90.0 * std::sin(i / 40.0),
                                static_cast<double>(i % 50) / 5};
        for (int t = 0; t < 3; ++t) {
            // Trace t is set up while group t is current, so each wave is scaled by its own
            // group's limits.
            chart.setCurrentAxis(t);
            chart.setCurrentTrace(t);
            chart.setTraceColor(colours[t]);
            chart.AddPoint(chart.CurrentTrace(), wave[t]);
        }
    }
    const QImage image = Picture();
    // QColor takes red, green, blue, so these are the numbers above read in reverse order.
    EXPECT_TRUE(HasColour(image, QColor(0, 0, 255)));
    EXPECT_TRUE(HasColour(image, QColor(255, 0, 0)));
    EXPECT_TRUE(HasColour(image, QColor(0, 128, 0)));
}

// Two groups over different ranges: the right-hand scale labels the view limits of its own
// group, beside the plot, and the left one stays group 0's. The traces keep to the plot.
TEST_F(ChartFixture, ARightScaleLabelsItsOwnGroupBesideThePlot) {
    SetGroup(0, 0, 896, 0, 896);
    SetGroup(1, 0, 100, 0, 100);
    // The scale labels are looked for in the palette's window text colour.
    const QColor text = chart.palette().windowText().color();
    const auto strip = [&](bool right) {
        const QImage image = Picture();
        return image.copy(right ? image.width() - 40 : 0, 0, 40, image.height());
    };
    // With no right scale chosen, the right 40 columns hold no label text.
    EXPECT_FALSE(HasColour(strip(true), text));

    chart.setRightScaleAxis(1);
    chart.setRightScaleAxis(3);  // ignored
    EXPECT_EQ(chart.RightScaleAxis(), 1);
    const QImage right100 = strip(true);
    EXPECT_TRUE(HasColour(right100, text));

    const QImage left896 = strip(false);
    // A new view for group 0 must change only the left scale.
    SetGroup(0, 0, 896, 0, 500);
    EXPECT_EQ(DifferentPixels(strip(true), right100), 0) << "group 0 changed the right scale";
    EXPECT_NE(DifferentPixels(strip(false), left896), 0);
    SetGroup(1, 0, 100, 0, 50);
    EXPECT_NE(DifferentPixels(strip(true), right100), 0)
        << "group 1 left the right scale as it was";

    chart.setCurrentAxis(1);
    chart.setCurrentTrace(1);
    chart.setTraceColor(0x0000FF);
    // i % 51 runs 0 through 50, so the trace reaches the top of group 1's 0..50 view.
    for (int i = 0; i < 300; ++i) chart.AddPoint(1, i % 51);  // up to the view's top
    // 0x0000FF in blue-green-red order is red, so the trace is found as QColor(255, 0, 0).
    const auto [first, last] = ColumnsOf(Picture(), QColor(255, 0, 0));
    EXPECT_GE(first, 40);
    EXPECT_LT(last, chart.width() - 40) << "the trace runs into the right scale";
}

struct ScrollCase {
    const char* name;
    int skipEvery;  // trace 1 takes no point at every n-th record; 0: never
};

// gtest prints each case by its name through this overload.
void PrintTo(const ScrollCase& row, std::ostream* os) {
    *os << row.name;
}

// Comparing Shown with Painted checks that the partial paints left the screen as a full repaint
// would draw it.
struct ScrollingChart : ChartFixture, ::testing::WithParamInterface<ScrollCase> {
    // What the screen shows of the chart, as the paints so far left it.
    QImage Shown() {
        return chart.screen()
            ->grabWindow(chart.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // A paint of the whole chart from its points.
    QImage Painted() { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Records of three traces, each painted before the next arrives, with steep jumps between
// them: what the screen shows is what a paint of the whole chart gives. When every trace takes
// every step, a record paints no more than its newest columns.
TEST_P(ScrollingChart, TheScreenShowsTheChartsPointsAndARecordPaintsOnlyItsNewestColumns) {
    ShowChart();
    SetGroup(0, 0, 1000, 0, 1000);
    chart.setViewPoints(50);
    const std::uint32_t colours[3] = {0x0000FF, 0xFF0000, 0x008000};
    PaintAreas paints;
    for (int record = 0; record < 130; ++record) {
        // The filter goes on after the first record, so the paints of record 0 are not recorded.
        if (record == 1) chart.installEventFilter(&paints);
        for (int t = 0; t < 3; ++t) {
            // With skipEvery 7, trace 1 misses records 0, 7, 14 and so on, so its points fall out
            // of step with the other traces.
            if (t == 1 && GetParam().skipEvery != 0 && record % GetParam().skipEvery == 0) continue;
            chart.setCurrentTrace(t);
            chart.setTraceColor(colours[t]);
            const double wave = 500 + 450 * std::sin(record / (4.0 + t));
            // On every ninth record, offset by the trace, the value jumps to 1200, 1100 or 1000:
            // above or at the top of the 0..1000 view. These give the steep jumps.
            chart.AddPoint(t, record % 9 == t ? 1200 - 100 * t : wave);
        }
        // Painting after each record builds the screen up from partial paints, which Shown then
        // reads back.
        QCoreApplication::processEvents();
    }
    chart.removeEventFilter(&paints);
    const QImage shown = Shown();
    EXPECT_EQ(DifferentPixels(shown, Painted()), 0);
    // The grid stays in the plot: none of it left of the labels of the limits.
    EXPECT_FALSE(HasColour(shown.copy(0, 0, 10, shown.height()), QColor(220, 220, 220)));
    ASSERT_FALSE(paints.areas.empty());
    // When a trace skips steps, only the picture is checked, not how wide the paints are.
    if (GetParam().skipEvery != 0) return;
    // A step is about seven pixels of the 350 the points take.
    for (const QRect& area : paints.areas) EXPECT_LE(area.width(), 20) << area.x();
}

// The name generator turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Table, ScrollingChart,
                         ::testing::Values(ScrollCase{"EveryTraceEveryStep", 0},
                                           ScrollCase{"ATraceSkipsSteps", 7}),
                         [](const auto& info) { return std::string(info.param.name); });
