/*
 * A pass fires due timers, processes Qt events when an application exists, then runs the hook.
 */
#include "TestPump.h"

#include <QCoreApplication>

namespace tessel::testing {

void TestPump::DoEvents() {
    ++passes_;
    clock_.FireDueTimers();
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
    if (hook_) hook_(passes_);
}

}  // namespace tessel::testing
