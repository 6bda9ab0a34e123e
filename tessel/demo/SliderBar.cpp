/*
 * Keeps sixteen bar shapes in twips and paints them at fifteen twips per pixel. ShowSliderBar maps
 * both positions to bars with BarOfPosition and rebuilds the column only when the bar changes.
 * InitSliderBar and ResetFillColors rewrite the shapes and schedule a repaint.
 */
#include "SliderBar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Bgr.h"

namespace tessel {

namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr std::uint32_t kIdle = 0xC0C0C0;
constexpr std::uint32_t kHighlight = 0xFF0000;

int TopOf(int i) {
    // Bars step 110 twips down from 180: bar 15 starts at 1830 twips, about 122 pixels down.
    return 180 + 110 * i;
}

BarShape Idle(int i) {
    return {1, kIdle, kIdle, 300, 120, 25, TopOf(i)};
}

BarShape Highlighted(int i) {
    // The highlight is 20 twips wider on each side than an idle bar, so both stay centred at 360
    // twips. It is also 10 twips taller, growing downward from the same top.
    return {2, kHighlight, kHighlight, 280, 160, 35, TopOf(i)};
}

}  // namespace

int BarOfPosition(int position) {
    // Position 12 gives 1.5, which rounds to 2. Position 20 gives 2.5, which also rounds to 2.
    // Only the top end is clamped.
    const int bar = static_cast<int>(std::nearbyint(position / 8.0));
    return std::min(bar, kBarCount - 1);
}

SliderBar::SliderBar(QWidget* parent) : QWidget(parent) {
    setObjectName("CrossPic_0");
    // 735 by 2205 twips is 49 by 147 pixels.
    setFixedSize(735 / 15, 2205 / 15);
    InitSliderBar();
}

void SliderBar::InitSliderBar() {
    for (int i = 0; i < kBarCount; ++i) bars_[static_cast<std::size_t>(i)] = Idle(i);
    update();
}

void SliderBar::ShowSliderBar(int newPosition, int oldPosition) {
    const int newBar = BarOfPosition(newPosition);
    if (newBar == BarOfPosition(oldPosition)) return;
    for (int i = 0; i < kBarCount; ++i)
        bars_[static_cast<std::size_t>(i)] = i == newBar ? Highlighted(i) : Idle(i);
    update();
}

void SliderBar::ResetFillColors() {
    // The highlighted bar keeps its blue border and size; only the fills turn white.
    for (BarShape& bar : bars_) bar.FillColor = 0xFFFFFF;
    update();
}

void SliderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (const BarShape& bar : bars_) {
        painter.setPen(QPen(platform::FromBgr(bar.BorderColor), bar.BorderWidth));
        painter.setBrush(platform::FromBgr(bar.FillColor));
        painter.drawRect(QRectF(bar.Left / kTwipsPerPixel, bar.Top / kTwipsPerPixel,
                                bar.Width / kTwipsPerPixel, bar.Height / kTwipsPerPixel));
    }
}

}  // namespace tessel
