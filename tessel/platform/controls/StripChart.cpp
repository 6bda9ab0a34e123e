#include "StripChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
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

constexpr int kLabelWidth = 48;
constexpr int kMargin = 4;
constexpr int kVerticalLines = 10;
constexpr int kHorizontalLines = 4;

}  // namespace

StripChart::StripChart(QWidget* parent) : QWidget(parent) {
    setToolTip("Click to pause or resume the chart");
    for (int t = 0; t < kTraces; ++t) {
        live_.traces[t].color = kDefaultColors[t];
        live_.traces[t].points.SetCapacity(bufferPoints_);
    }
}

void StripChart::ClearChart() {
    for (auto& trace : live_.traces) trace.points.Clear();
    for (auto& trace : frozen_.traces) trace.points.Clear();
    update();
}

void StripChart::AddPoint(int trace, double value) {
    if (!IsTrace(trace) || !std::isfinite(value)) return;
    SetUpTrace(trace);
    live_.traces[trace].points.Push(value);
    if (!paused_) update();
}

std::uint32_t StripChart::TraceColor() const {
    return IsTrace(currentTrace_) ? live_.traces[currentTrace_].color : 0;
}

void StripChart::setTraceColor(std::uint32_t bgr) {
    if (!IsTrace(currentTrace_)) return;
    SetUpTrace(currentTrace_);
    live_.traces[currentTrace_].color = bgr & 0x00FFFFFF;
    if (!paused_) update();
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

void StripChart::setViewPoints(int points) {
    live_.viewPoints = std::clamp(points, 1, kMaxBufferPoints);
    if (!paused_) update();
}

void StripChart::setBufferPoints(int points) {
    bufferPoints_ = std::clamp(points, 1, kMaxBufferPoints);
    for (auto& trace : live_.traces) trace.points.SetCapacity(bufferPoints_);
    if (!paused_) update();
}

void StripChart::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    frozen_ = paused ? live_ : Picture{};
    update();
}

void StripChart::SetUpTrace(int trace) {
    if (live_.traces[trace].axis < 0) live_.traces[trace].axis = currentAxis_;
}

void StripChart::SetAxisLimit(int Axis::*limit, int value) {
    live_.axes[currentAxis_].*limit = value;
    if (!paused_) update();
}

void StripChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setPaused(!paused_);
}

void StripChart::paintEvent(QPaintEvent*) {
    const Picture& picture = paused_ ? frozen_ : live_;
    const QRect plot = rect().adjusted(kLabelWidth, kMargin, -kMargin, -kMargin);
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.fillRect(plot, Qt::white);
    PaintGrid(painter, plot);
    PaintLabels(painter, plot, picture.axes[0]);

    // The newest points sit at the step the chart has reached, the right edge once it is full,
    // even when the buffer is shorter than the view.
    long long steps = 0;
    for (const auto& trace : picture.traces) steps = std::max(steps, trace.points.Pushed());
    steps = std::min<long long>(steps, picture.viewPoints);
    painter.setClipRect(plot);
    for (const auto& trace : picture.traces) PaintTrace(painter, plot, picture, trace, steps);
    if (paused_) PaintPausedMark(painter, plot);
}

void StripChart::PaintGrid(QPainter& painter, const QRect& plot) {
    painter.setPen(QColor(220, 220, 220));
    for (int i = 1; i < kVerticalLines; ++i) {
        const int x = plot.left() + plot.width() * i / kVerticalLines;
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    for (int i = 1; i < kHorizontalLines; ++i) {
        const int y = plot.top() + plot.height() * i / kHorizontalLines;
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    painter.setPen(Qt::gray);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
}

void StripChart::PaintLabels(QPainter& painter, const QRect& plot, const Axis& axis) const {
    painter.setPen(palette().windowText().color());
    const QRect top(0, plot.top(), kLabelWidth - kMargin, painter.fontMetrics().height());
    const QRect bottom(0, plot.bottom() - top.height(), top.width(), top.height());
    painter.drawText(top, Qt::AlignRight | Qt::AlignVCenter, QString::number(axis.viewMax));
    painter.drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, QString::number(axis.viewMin));
}

void StripChart::PaintTrace(QPainter& painter, const QRect& plot, const Picture& picture,
                            const Trace& trace, long long steps) {
    const int count = trace.points.Count();
    const int shown = std::min(count, picture.viewPoints);
    if (shown == 0) return;
    const Axis& axis = picture.axes[std::max(trace.axis, 0)];
    const double span = static_cast<double>(axis.viewMax) - axis.viewMin;
    const double dx = static_cast<double>(plot.width() - 1) / std::max(picture.viewPoints - 1, 1);
    const double newestX = plot.left() + (steps - 1) * dx;
    // Points far outside the view are drawn just past the edge, never at huge coordinates.
    const double top = plot.top() - 2.0;
    const double bottom = plot.bottom() + 2.0;

    QPolygonF line;
    line.reserve(shown);
    for (int k = 0; k < shown; ++k) {
        const double value = trace.points.At(count - shown + k);
        const double fraction = span == 0 ? 0.5 : (value - axis.viewMin) / span;
        const double y = std::clamp(plot.bottom() - fraction * (plot.height() - 1), top, bottom);
        line.append(QPointF(newestX - (shown - 1 - k) * dx, y));
    }
    painter.setPen(QPen(FromBgr(trace.color), 1));
    if (shown == 1)
        painter.drawPoint(line.front());
    else
        painter.drawPolyline(line);
}

void StripChart::PaintPausedMark(QPainter& painter, const QRect& plot) const {
    painter.setPen(Qt::red);
    painter.drawText(plot.adjusted(0, 0, -kMargin, 0), Qt::AlignTop | Qt::AlignRight, "Paused");
}

}  // namespace tessel::platform
