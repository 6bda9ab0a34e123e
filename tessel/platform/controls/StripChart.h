#pragma once
// A strip chart of up to twelve traces that scroll to the left as points arrive.
//
// Axis groups: there are three (0-2). CurrentAxis selects the group that ScaleMin/ScaleMax/
// ViewMin/ViewMax read and write. A trace joins the group that is current when it is first
// set up, that is at its first TraceColor or AddPoint, and stays in it for the chart's
// life; ClearChart erases points but keeps each trace's colour and group. The chart draws
// each trace against the view limits of its group; the scale limits are the outer range
// the caller keeps with them and are not drawn.
//
// Every group starts with scale and view 0 to 65535; ViewPoints and BufferPoints start at 200.
// Group 0's view limits are labelled on the left; RightScaleAxis names a group labelled on
// the right, for a chart whose traces in two groups run over different ranges.
//
// Points: every trace keeps its newest BufferPoints values in a ring. The width holds
// ViewPoints steps: the chart fills from the left, then scrolls, each trace's newest point
// at the step the chart has reached. The vertical grid lines scroll with the points.
//
// Paused: a left click pauses and resumes. While paused the picture (points, limits, point
// count) stays as it was when the pause began; points and settings still go into the chart
// and show on resume.
//
// Drawing is incremental: when every trace with points takes its point of a step, the chart
// scrolls what it has drawn and paints only the columns of the newest points; each step's x
// is a whole pixel, so the scrolled picture is the one a full paint would give. Anything else
// (limits, colours, view points, a trace that skips a step) repaints the whole chart, and
// only when it changes something. A repaint is scheduled, never immediate, so the points of a
// record cost one paint per event-loop pass.

#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "TraceRing.h"

namespace tessel::platform {

class StripChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTraces = 12;
    static constexpr int kAxisGroups = 3;
    static constexpr int kMaxBufferPoints = 1'000'000;

    explicit StripChart(QWidget* parent = nullptr);

    void ClearChart();
    // Ignored for a trace outside 0-11 and for a value that is not finite.
    void AddPoint(int trace, double value);

    // Reads back whatever was written, even outside 0-11 (then TraceColor and the trace's
    // group are left alone).
    int CurrentTrace() const { return currentTrace_; }
    void setCurrentTrace(int trace) { currentTrace_ = trace; }
    std::uint32_t TraceColor() const;
    void setTraceColor(std::uint32_t bgr);

    // A group outside 0-2 is ignored; the current group stays.
    int CurrentAxis() const { return currentAxis_; }
    void setCurrentAxis(int axis);
    int ScaleMin() const { return live_.axes[currentAxis_].scaleMin; }
    int ScaleMax() const { return live_.axes[currentAxis_].scaleMax; }
    int ViewMin() const { return live_.axes[currentAxis_].viewMin; }
    int ViewMax() const { return live_.axes[currentAxis_].viewMax; }
    void setScaleMin(int value);
    void setScaleMax(int value);
    void setViewMin(int value);
    void setViewMax(int value);

    // -1 (the start): no scale on the right. A value outside -1 to 2 is ignored.
    int RightScaleAxis() const { return rightScaleAxis_; }
    void setRightScaleAxis(int axis);

    int ViewPoints() const { return live_.viewPoints; }
    void setViewPoints(int points);
    int BufferPoints() const { return bufferPoints_; }
    void setBufferPoints(int points);

    bool Paused() const { return paused_; }
    void setPaused(bool paused);

    // What the chart holds: a trace's group (-1 before it is set up or outside 0-11) and its
    // points, oldest first (trace 0-11, else std::out_of_range).
    int TraceAxis(int trace) const { return IsTrace(trace) ? live_.traces[trace].axis : -1; }
    const TraceRing& TracePoints(int trace) const { return live_.traces.at(trace).points; }

    QSize sizeHint() const override { return {400, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Axis {
        int scaleMin = 0;
        int scaleMax = 65535;
        int viewMin = 0;
        int viewMax = 65535;
    };
    struct Trace {
        std::uint32_t color = 0;
        int axis = -1;  // no group until first set up
        TraceRing points;
    };
    struct Picture {
        std::array<Trace, kTraces> traces;
        std::array<Axis, kAxisGroups> axes{};
        int viewPoints = 200;
    };
    // Where the steps of a picture lie. A step's x is its own whole-pixel position, step x dx
    // rounded, less the pixels the chart has scrolled.
    struct Geometry {
        QRect data;           // inside the border: the grid and the traces
        double dx = 0;        // pixels from one step to the next
        long long steps = 0;  // steps the chart has reached: the longest trace's points
        long long scrolled = 0;
        int X(long long step) const;
        // The step at or left of the column x.
        long long StepAt(int x) const;
    };

    static bool IsTrace(int trace) { return trace >= 0 && trace < kTraces; }
    static long long Steps(const Picture& picture);
    static long long Scrolled(long long steps, double dx, int viewPoints);
    Geometry GeometryOf(const Picture& picture) const;
    void SetUpTrace(int trace);
    void SetAxisLimit(int Axis::*limit, int value);
    // Every trace with points has the point of the step the chart has reached.
    bool StepIsWhole() const;
    void ShowNewPoint(bool beginsWholeStep, bool joinsStep);
    void Repaint();
    void Repaint(const QRect& area);

    void PaintGrid(QPainter& painter, const Geometry& g, const QRect& area) const;
    void PaintTrace(QPainter& painter, const Geometry& g, const Picture& picture,
                    const Trace& trace, const QRect& area);
    // The axis's view limits at the top and the bottom of column, aligned to its plot side.
    void PaintLabels(QPainter& painter, const QRect& column, const Axis& axis,
                     Qt::Alignment side) const;
    void PaintPausedMark(QPainter& painter, const QRect& plot) const;

    Picture live_;
    Picture frozen_;  // what is shown while paused
    int currentTrace_ = 0;
    int currentAxis_ = 0;
    int rightScaleAxis_ = -1;
    int bufferPoints_ = 200;
    bool paused_ = false;
    // A repaint is scheduled and not yet painted: what is drawn is not what scrolling needs.
    bool paintPending_ = false;
    std::vector<QPointF> line_;  // the points of one trace's paint, kept to spare allocations
};

}  // namespace tessel::platform
