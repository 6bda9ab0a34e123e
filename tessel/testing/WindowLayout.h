#pragma once
// What a user finds wrong in a window shown at its natural size: a window that does not fit its
// screen, a named control that takes no room or lies outside what its parent shows, and a
// caption that its control cuts short (labels, buttons, check boxes, group titles, boxes, lists
// and tabs). One check serves every window.

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace tessel::testing {

// Shows the window as the window system first shows it (at the size its layout asks for) unless
// it is up already, lets its layouts settle, and returns one line for each fault, naming the
// control (a control without a name by the nearest named one around it). Only what is visible
// counts: a test checks each tab page by showing it. With TESSEL_SCREENSHOT_DIR set, a picture of
// the window is kept there as picture + ".png".
std::vector<std::string> LayoutFaults(QWidget& window, const QString& picture = {});

}  // namespace tessel::testing
