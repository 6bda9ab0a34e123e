#include "SSTab.h"

namespace tessel::platform {

SSTab::SSTab(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, &SSTab::TabShown);
}

void SSTab::TabShown(int tab) {
    const int left = shown_;
    // Recorded before the Click so that a handler that moves to yet another tab sees the
    // tab it is leaving.
    shown_ = tab;
    if (left >= 0 && tab >= 0) emit Click(left);
}

}  // namespace tessel::platform
