#include "LcButton.h"

namespace tessel::platform {

LcButton::LcButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // QAbstractButton emits clicked only while enabled, which is the rule the windows rely on.
    connect(this, &QPushButton::clicked, this, &LcButton::Click);
}

}  // namespace tessel::platform
