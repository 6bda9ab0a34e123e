/*
 * Yields once to Qt's event loop, handling whatever events are pending.
 */
#include <QCoreApplication>

#include "ProductionServices.h"

namespace tessel::platform {

void QtEventPump::DoEvents() {
    QCoreApplication::processEvents();
}

}  // namespace tessel::platform
