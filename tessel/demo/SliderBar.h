#pragma once
// The column of sixteen bars that marks where a finger rests on the slider: bar 0 at the top
// for positions 0 to 4, bar 15 for 117 and above. The bars are shapes in twips of their
// picture; the highlighted one is blue and larger, the others light grey.

#include <QWidget>
#include <array>
#include <cstdint>

namespace tessel {

struct BarShape {
    int BorderWidth;
    std::uint32_t BorderColor;
    std::uint32_t FillColor;
    int Left, Width, Height, Top;  // twips
    bool operator==(const BarShape&) const = default;
};

inline constexpr int kBarCount = 16;

// The bar of a slider position: position / 8, halves to the even neighbour, at most 15.
int BarOfPosition(int position);

class SliderBar : public QWidget {
public:
    explicit SliderBar(QWidget* parent = nullptr);

    // Every bar idle.
    void InitSliderBar();
    // Highlights the bar of newPosition unless it is the bar of oldPosition; then nothing
    // changes.
    void ShowSliderBar(int newPosition, int oldPosition);
    // Fill colour white, nothing else.
    void ResetFillColors();
    const BarShape& Bar(int i) const { return bars_[static_cast<std::size_t>(i)]; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<BarShape, kBarCount> bars_{};
};

}  // namespace tessel
