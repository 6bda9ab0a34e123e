/*
 * Creates a parented QLabel with the given text and object name.
 */
#include "Label.h"

namespace tessel::platform {

QLabel* MakeLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace tessel::platform
