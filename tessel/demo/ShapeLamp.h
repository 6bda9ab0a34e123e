#pragma once
// A filled shape that the window colours to signal activity ("Interface Active"): the stage
// window's filled shape, held at its size. FillColor is 0x00BBGGRR.

#include "FilledShape.h"

namespace tessel {

class ShapeLamp : public FilledShape {
public:
    ShapeLamp(const QString& objectName, QWidget* parent = nullptr);
};

}  // namespace tessel
