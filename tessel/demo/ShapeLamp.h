#pragma once
// A filled shape that the window colours to signal activity ("Interface Active").
// FillColor is 0x00BBGGRR.

#include <QWidget>
#include <cstdint>

namespace tessel {

class ShapeLamp : public QWidget {
public:
    ShapeLamp(const QString& objectName, QWidget* parent = nullptr);

    std::uint32_t FillColor() const { return fillColor_; }
    void setFillColor(std::uint32_t bgr);
    QSize sizeHint() const override { return {24, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t fillColor_ = 0xFFFFFF;
};

}  // namespace tessel
