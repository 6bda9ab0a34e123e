#pragma once
// One exchange with the boot loader, a frame out and its reply into RxBuffer, as the procedures of
// every module make it.

#include "GlobalVariables.h"
#include "ProgressBar.h"
#include "Protocol.h"
#include "SerialPort.h"

namespace torrin {

// What the boot-loader procedures work with: the settings, the open port and the progress bar.
struct Link {
    GlobalVariables& g;
    SerialPort& port;
    ProgressBar& progress;

    // One write and one read of `replyLength` bytes into RxBuffer; True when they all arrived.
    bool Exchange(const Frame& frame, std::int32_t replyLength);
    // True when the one-byte reply arrived and is the acknowledgement.
    bool Acknowledged(const Frame& frame);
};

}  // namespace torrin
