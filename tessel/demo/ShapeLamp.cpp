#include "ShapeLamp.h"

namespace tessel {

ShapeLamp::ShapeLamp(const QString& objectName, QWidget* parent) : FilledShape(objectName, parent) {
    setFixedSize(sizeHint());
}

}  // namespace tessel
