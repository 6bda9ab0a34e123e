/*
 * Keeps a live picture of twelve trace rings and three axis groups, plus a frozen copy that is
 * shown while the chart is paused. Setters change the live picture and call Repaint, which marks a
 * paint pending and schedules an update. AddPoint goes instead through ShowNewPoint, which scrolls
 * the drawn pixels and repaints only the newest columns when that gives the same result as a full
 * paint. paintEvent clears the pending flag, computes Geometry for the shown picture and paints
 * the background, grid, border, labels, traces and paused mark, each limited to the update area.
 */
#include "StripChart.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Bgr.h"

namespace tessel::platform {
namespace {

// Colours of traces that no window has coloured yet, 0x00BBGGRR.
constexpr std::array<std::uint32_t, StripChart::kTraces> kDefaultColors = {
    0x00C00000, 0x000000C0, 0x00008000, 0x000080FF, 0x00800080, 0x00808000,
    0x00000080, 0x00FF8080, 0x00008080, 0x00404040, 0x000080C0, 0x00C08000,
};

// kLabelWidth is the column kept for scale labels on a labelled side; an unlabelled right side
// keeps only kMargin.
constexpr int kLabelWidth = 48;
constexpr int kMargin = 4;
constexpr int kVerticalLines = 10;
constexpr int kHorizontalLines = 4;

// Every step's x passes through this rounding, so positions are whole pixels and a scroll by whole
// pixels matches a full paint.
long long Pixel(double x) {
    return std::llround(x);
}

}  // namespace

// Step 0 sits at data.left(). For example, with dx 2.0 and scrolled 10, step 7 falls at left + 14
// - 10 = left + 4.
int StripChart::Geometry::X(long long step) const {
    return data.left() + static_cast<int>(Pixel(step * dx) - scrolled);
}

long long StripChart::Geometry::StepAt(int x) const {
    // A data area one pixel wide or narrower gives dx 0 or less; then every column maps to the
    // newest step.
    if (dx <= 0) return steps - 1;
    // Floors, so a column between two steps maps to the left one: with dx 2.0 and scrolled 0,
    // column left + 5 gives step 2.
    return static_cast<long long>(std::floor((x - data.left() + scrolled) / dx));
}

StripChart::StripChart(QWidget* parent) : QWidget(parent) {
    setToolTip("Click to pause or resume the chart");
    // Every paint covers its whole area, so nothing beneath is painted and the chart can
    // scroll what it drew.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int t = 0; t < kTraces; ++t) {
        live_.traces[t].color = kDefaultColors[t];
        // Each ring is sized to bufferPoints_ from the start; setBufferPoints resizes them all
        // later.
        live_.traces[t].points.SetCapacity(bufferPoints_);
    }
}

void StripChart::ClearChart() {
    // Frozen points are cleared too, so a paused chart also shows empty traces; colours and groups
    // stay.
    for (auto& trace : live_.traces) trace.points.Clear();
    for (auto& trace : frozen_.traces) trace.points.Clear();
    Repaint();
}

void StripChart::AddPoint(int trace, double value) {
    // Rejected values return before SetUpTrace, so they do not tie the trace to a group.
    if (!IsTrace(trace) || !std::isfinite(value)) return;
    SetUpTrace(trace);
    TraceRing& points = live_.traces[trace].points;
    // Counted before the push. A trace already at the reached count begins a new step, which is
    // whole only if every trace with points is there too; a trace one behind fills in the step the
    // others began. For example, if traces 0 and 1 hold 5 points each, a point for 0 begins step
    // 6, and the next point for 1 joins it.
    const long long steps = Steps(live_);
    const bool beginsWholeStep = points.Pushed() == steps && StepIsWhole();
    const bool joinsStep = points.Pushed() == steps - 1;
    points.Push(value);
    // While paused nothing is painted; the point shows when setPaused(false) repaints.
    if (!paused_) ShowNewPoint(beginsWholeStep, joinsStep);
}

// A step that every trace took scrolls the picture by the step's pixels, and each point of the
// next step paints only the newest columns. A trace that lags, a ring shorter than the view or
// a repaint still pending would make the scrolled picture wrong: then all is painted again.
void StripChart::ShowNewPoint(bool beginsWholeStep, bool joinsStep) {
    const bool ringHoldsTheView = bufferPoints_ >= live_.viewPoints;
    // A joining point only adds columns, so a pending paint does not stop it. A new step scrolls
    // the drawn pixels, though, and must not scroll a picture that is still waiting for its paint.
    if (!ringHoldsTheView || !(beginsWholeStep || joinsStep) ||
        (beginsWholeStep && paintPending_)) {
        Repaint();
        return;
    }
    const Geometry g = GeometryOf(live_);
    if (beginsWholeStep) {
        // The shift is the scroll of the new step count less that of the previous count. With dx
        // 2.0 and 200 view points, step 201 gives 400 - 398 = 2 pixels; before the view fills, the
        // shift is 0 and nothing scrolls.
        const long long shift = g.scrolled - Scrolled(g.steps - 1, g.dx, live_.viewPoints);
        // QWidget::scroll moves the pixels within g.data, and Qt schedules paints for the columns
        // this uncovers.
        if (shift != 0) scroll(static_cast<int>(-shift), 0, g.data);
    }
    // The newest segment, and a column before it for a steep one's pixels.
    Repaint(QRect(QPoint(g.X(g.steps - 2) - 1, g.data.top()),
                  QPoint(g.X(g.steps - 1) + 1, g.data.bottom())));
}

std::uint32_t StripChart::TraceColor() const {
    // A current trace outside 0-11 reads 0.
    return IsTrace(currentTrace_) ? live_.traces[currentTrace_].color : 0;
}

void StripChart::setTraceColor(std::uint32_t bgr) {
    if (!IsTrace(currentTrace_)) return;
    // Choosing a colour sets up the trace, so it also ties the trace to the current group.
    SetUpTrace(currentTrace_);
    auto& color = live_.traces[currentTrace_].color;
    // Only the low three bytes count, so 0xFF0000FF and 0x000000FF are the same colour, and
    // setting the second after the first changes nothing.
    if (color == (bgr & 0x00FFFFFF)) return;
    color = bgr & 0x00FFFFFF;
    if (!paused_) Repaint();
}

void StripChart::setCurrentAxis(int axis) {
    if (axis >= 0 && axis < kAxisGroups) currentAxis_ = axis;
}

void StripChart::setScaleMin(int value) {
    SetAxisLimit(&Axis::scaleMin, value);
}
void StripChart::setScaleMax(int value) {
    SetAxisLimit(&Axis::scaleMax, value);
}
void StripChart::setViewMin(int value) {
    SetAxisLimit(&Axis::viewMin, value);
}
void StripChart::setViewMax(int value) {
    SetAxisLimit(&Axis::viewMax, value);
}

void StripChart::setRightScaleAxis(int axis) {
    // rightScaleAxis_ lies outside Picture, so it applies to a frozen picture too, and the repaint
    // runs even while paused.
    if (axis < -1 || axis >= kAxisGroups || axis == rightScaleAxis_) return;
    rightScaleAxis_ = axis;
    Repaint();
}

void StripChart::setViewPoints(int points) {
    // viewPoints lives in the live picture, so a paused chart keeps its frozen width until it
    // resumes.
    live_.viewPoints = std::clamp(points, 1, kMaxBufferPoints);
    if (!paused_) Repaint();
}

void StripChart::setBufferPoints(int points) {
    bufferPoints_ = std::clamp(points, 1, kMaxBufferPoints);
    // Only the live rings are resized; a frozen copy keeps the rings it was taken with.
    for (auto& trace : live_.traces) trace.points.SetCapacity(bufferPoints_);
    if (!paused_) Repaint();
}

void StripChart::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    // A pause copies the whole live picture; resuming drops the copy and shows live_, which has
    // kept taking points.
    frozen_ = paused ? live_ : Picture{};
    Repaint();
}

long long StripChart::Steps(const Picture& picture) {
    long long steps = 0;
    // Traces with no pushed points add nothing, so an empty chart has 0 steps.
    for (const auto& trace : picture.traces) steps = std::max(steps, trace.points.Pushed());
    return steps;
}

bool StripChart::StepIsWhole() const {
    const long long steps = Steps(live_);
    return std::all_of(live_.traces.begin(), live_.traces.end(), [steps](const Trace& trace) {
        // Empty traces do not keep a step from being whole.
        return trace.points.Pushed() == 0 || trace.points.Pushed() == steps;
    });
}

StripChart::Geometry StripChart::GeometryOf(const Picture& picture) const {
    Geometry g;
    // Without a right scale, the data area reaches to kMargin from the right edge.
    const int right = rightScaleAxis_ < 0 ? kMargin : kLabelWidth;
    // The extra pixel on each side leaves room for the one-pixel border drawn around plot.
    g.data = rect().adjusted(kLabelWidth + 1, kMargin + 1, -right - 1, -kMargin - 1);
    // Spreads the view's steps so that the first and last fall on the edge columns: a width of 399
    // and 200 view points give dx 2.0. A single view point divides by 1 instead of 0.
    g.dx = static_cast<double>(g.data.width() - 1) / std::max(picture.viewPoints - 1, 1);
    g.steps = Steps(picture);
    g.scrolled = Scrolled(g.steps, g.dx, picture.viewPoints);
    return g;
}

// Once full, the newest step stands at the right edge.
long long StripChart::Scrolled(long long steps, double dx, int viewPoints) {
    // Stays 0 until the chart has more steps than the view. For example, with dx 2.0, 200 view
    // points and 250 steps, it scrolls 498 - 398 = 100 pixels.
    return std::max(0LL, Pixel((steps - 1) * dx) - Pixel((viewPoints - 1) * dx));
}

void StripChart::SetUpTrace(int trace) {
    // The group is fixed only once; later changes to CurrentAxis leave it as it is.
    if (live_.traces[trace].axis < 0) live_.traces[trace].axis = currentAxis_;
}

void StripChart::SetAxisLimit(int Axis::*limit, int value) {
    // Limits change only the current group of the live picture; a paused chart shows them after it
    // resumes.
    int& kept = live_.axes[currentAxis_].*limit;
    if (kept == value) return;
    kept = value;
    if (!paused_) Repaint();
}

void StripChart::Repaint() {
    paintPending_ = true;
    update();
}

void StripChart::Repaint(const QRect& area) {
    paintPending_ = true;
    update(area);
}

void StripChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setPaused(!paused_);
}

void StripChart::paintEvent(QPaintEvent* event) {
    // Cleared first, since this paint brings the screen up to date with the picture, so scrolling
    // may resume.
    paintPending_ = false;
    const Picture& picture = paused_ ? frozen_ : live_;
    const Geometry g = GeometryOf(picture);
    const QRect area = event->rect();
    // plot is the data area grown by its one-pixel border.
    const QRect plot = g.data.adjusted(-1, -1, 1, 1);
    QPainter painter(this);
    painter.fillRect(area, palette().window());
    painter.fillRect(g.data & area, Qt::white);
    PaintGrid(painter, g, area);
    painter.setPen(Qt::gray);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    // Labels are painted only when the update area reaches past the plot, so the column paints of
    // new points leave them alone.
    if (area.left() < plot.left()) {
        const QRect column(0, plot.top(), kLabelWidth - kMargin, plot.height());
        // The left labels always show group 0.
        PaintLabels(painter, column, picture.axes[0], Qt::AlignRight);
    }
    if (rightScaleAxis_ >= 0 && area.right() > plot.right()) {
        const QRect column(plot.right() + 1 + kMargin, plot.top(), kLabelWidth - kMargin,
                           plot.height());
        PaintLabels(painter, column, picture.axes[rightScaleAxis_], Qt::AlignLeft);
    }

    // Clipped to the data area, so values clamped just past the edges do not draw over the border.
    painter.setClipRect(g.data & area);
    for (const auto& trace : picture.traces) PaintTrace(painter, g, picture, trace, area);
    if (paused_) PaintPausedMark(painter, plot);
}

// The horizontal lines stand still; the vertical ones are fixed to the steps, so that they
// scroll with the points.
void StripChart::PaintGrid(QPainter& painter, const Geometry& g, const QRect& area) const {
    painter.setPen(QColor(220, 220, 220));
    const int left = std::max(area.left(), g.data.left());
    const int right = std::min(area.right(), g.data.right());
    if (left > right) return;
    for (int i = 1; i < kHorizontalLines; ++i) {
        // Three lines that split the height into quarters.
        const int y = g.data.top() + g.data.height() * i / kHorizontalLines;
        painter.drawLine(left, y, right, y);
    }
    // Vertical lines are counted in scrolled pixels, so they move with the data; for example, a
    // width of 399 gives a spacing of 39.8.
    const double spacing = static_cast<double>(g.data.width() - 1) / kVerticalLines;
    if (spacing <= 0) return;
    const auto first =
        static_cast<long long>(std::floor((left - g.data.left() + g.scrolled) / spacing));
    for (long long i = first;; ++i) {
        const int x = g.data.left() + static_cast<int>(Pixel(i * spacing) - g.scrolled);
        if (x > right) break;
        if (x >= left) painter.drawLine(x, g.data.top(), x, g.data.bottom());
    }
}

void StripChart::PaintLabels(QPainter& painter, const QRect& column, const Axis& axis,
                             Qt::Alignment side) const {
    painter.setPen(palette().windowText().color());
    const QRect top(column.left(), column.top(), column.width(), painter.fontMetrics().height());
    const QRect bottom(column.left(), column.bottom() - top.height(), top.width(), top.height());
    painter.drawText(top, side | Qt::AlignVCenter, QString::number(axis.viewMax));
    painter.drawText(bottom, side | Qt::AlignVCenter, QString::number(axis.viewMin));
}

// Only the steps whose segments reach into the area are drawn, one beyond each side.
void StripChart::PaintTrace(QPainter& painter, const Geometry& g, const Picture& picture,
                            const Trace& trace, const QRect& area) {
    const int count = trace.points.Count();
    if (count == 0) return;
    // For example, 250 steps with 200 points kept put the oldest kept point at step 50.
    const long long oldest = g.steps - count;  // the step of the oldest point kept
    // One step before the view's first step, so the line enters from the left edge; with 250 steps
    // and 200 view points this is 49.
    const long long inView = g.steps - picture.viewPoints - 1;
    const long long from =
        std::max({oldest, inView, g.StepAt(std::max(area.left(), g.data.left())) - 1});
    const long long to = std::min(g.steps - 1, g.StepAt(area.right()) + 1);
    if (from > to) return;

    // A trace with axis -1 is drawn against group 0.
    const Axis& axis = picture.axes[std::max(trace.axis, 0)];
    const double span = static_cast<double>(axis.viewMax) - axis.viewMin;
    // Points far outside the view are drawn just past the edge, never at huge coordinates.
    const double top = g.data.top() - 2.0;
    const double bottom = g.data.bottom() + 2.0;
    line_.clear();
    for (long long step = from; step <= to; ++step) {
        const double value = trace.points.At(static_cast<int>(step - oldest));
        // Equal view limits draw the trace across the middle. For example, with view 0 to 100 and
        // a data height of 101, the value 25 lies 25 pixels above the bottom.
        const double fraction = span == 0 ? 0.5 : (value - axis.viewMin) / span;
        const double y =
            std::clamp(g.data.bottom() - fraction * (g.data.height() - 1), top, bottom);
        line_.emplace_back(g.X(step), y);
    }
    painter.setPen(QPen(FromBgr(trace.color), 1));
    // A single point has no segment, so it is drawn as a dot.
    if (line_.size() == 1)
        painter.drawPoint(line_.front());
    else
        painter.drawPolyline(line_.data(), static_cast<int>(line_.size()));
}

void StripChart::PaintPausedMark(QPainter& painter, const QRect& plot) const {
    painter.setPen(Qt::red);
    painter.drawText(plot.adjusted(0, 0, -kMargin, 0), Qt::AlignTop | Qt::AlignRight, "Paused");
}

}  // namespace tessel::platform
