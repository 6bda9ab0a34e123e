#pragma once
// An indicator lamp: Value 1 lights it, 0 puts it out. LampColor (0x00BBGGRR) is set when
// the window is built and read by windows that draw in the lamp's colour.

#include <QWidget>
#include <cstdint>

namespace tessel::platform {

class Led : public QWidget {
    Q_OBJECT
public:
    explicit Led(QWidget* parent = nullptr);

    int Value() const { return value_; }
    void setValue(int value);
    std::uint32_t LampColor() const { return lampColor_; }
    void setLampColor(std::uint32_t bgr);

    QSize sizeHint() const override { return {16, 16}; }
    // A lamp squeezed smaller than that shows nothing at all.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = 0;
    std::uint32_t lampColor_ = 0x0000FF00;
};

}  // namespace tessel::platform
