#pragma once
// A filled shape that the window colours to signal activity ("Interface Active"): the stage
// window's filled shape, held at its size. Colours are 0x00BBGGRR.
//
// A lamp is coloured either through its fill colour or through its back colour. A lamp of the
// second kind has a transparent fill: it shows its back colour, and a fill colour set on it (as
// every shape's is when a page starts) does not show.

#include <cstdint>

#include "FilledShape.h"

namespace tessel {

class ShapeLamp : public FilledShape {
public:
    enum class Colouring { Fill, Back };

    ShapeLamp(const QString& objectName, QWidget* parent = nullptr,
              Colouring colouring = Colouring::Fill);

    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t bgr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Colouring colouring_;
    std::uint32_t backColor_ = 0x00FFFFFF;
};

}  // namespace tessel
