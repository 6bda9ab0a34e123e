#pragma once
// A small filled rectangle whose colour (0x00BBGGRR) a window sets as a signal lamp.

#include <QWidget>
#include <cstdint>

namespace tessel {

class FilledShape : public QWidget {
public:
    explicit FilledShape(const QString& objectName, QWidget* parent = nullptr);

    std::uint32_t FillColor() const { return fillColor_; }
    void setFillColor(std::uint32_t bgr);

    QSize sizeHint() const override { return {24, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t fillColor_ = 0x00FFFFFF;
};

}  // namespace tessel
