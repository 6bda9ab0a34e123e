#pragma once
// One exchange with the boot loader, a frame out and its reply into RxBuffer, as the procedures of
// every module make it, and how the exchanges keep late replies apart from later frames.

#include <chrono>
#include <functional>
#include <span>

#include "GlobalVariables.h"
#include "ProgressBar.h"
#include "Protocol.h"
#include "SerialPort.h"

namespace torrin {

// After a failed exchange the line must stay quiet this long before the next frame goes out; it
// is never shorter than a frame's own time-out, so a part as late again as that is still drained.
inline constexpr std::chrono::milliseconds kQuietSpan{kReadTimeout};
// When a frame got no reply in time after one that did, the part may still owe it: the wait for
// the line to fall quiet first gives that reply this long to begin. After a failed exchange, the
// quiet that each later step of the action waits for before it counts.
inline constexpr std::chrono::milliseconds kOwedReplyWait{1500};
// A line that never falls quiet (a running user program that keeps sending) is given up on
// after this long, and the frame goes out anyway.
inline constexpr std::chrono::seconds kLongestResync{2};

// How an exchange went: the whole reply came and is what the frame expects, the whole reply came
// and is something else (a refusal, a wrong page or identification), or it did not come in time.
enum class Reply { Expected, Unexpected, Missing };

using ExpectedReply = std::function<bool(std::span<const std::uint8_t> reply)>;

// What the boot-loader procedures work with: the settings, the open port and the progress bar.
//
// A reply that did not wholly arrive within the time-out, and a reply that is not what its frame
// expects, make a failed exchange. Before the next frame goes out the line must then have been
// quiet for kQuietSpan, and what arrives meanwhile is thrown away; after the first frame in a row
// that got no reply, a late one is given kOwedReplyWait to begin. Until one exchange after the
// failure has gone well, each reply is followed by kQuietSpan of quiet, and it is the last bytes
// before that quiet that answer the frame.
//
// A reply later than those waits still answers a later frame, and from then on each reply can
// answer the frame after its own. So once an exchange of a download has failed, each later step
// of it counts as done only after the line has stayed quiet for kOwedReplyWait after its last
// frame (RepliesInStep); a byte in that wait shows the replies out of step. What holds, as long
// as the part answers its frames in order, once each, and begins every reply within
// kOwedReplyWait of hearing its frame: a step that counts as done after a failed exchange of its
// download was judged, at its last frame, on bytes that end with the part's own reply to that
// frame, and at every frame when its frames are acknowledged ones and none of its exchanges
// failed. Steps before a download's first failed exchange, and the Reset and Run actions, are
// not checked: they rely on the line being in step when the action began.
struct Link {
    GlobalVariables& g;
    SerialPort& port;
    ProgressBar& progress;

    // One write and one read of `replyLength` bytes into RxBuffer, judged by `expected`.
    Reply Exchange(const Frame& frame, std::int32_t replyLength, const ExpectedReply& expected);
    // True when the one-byte reply arrived and is the acknowledgement.
    bool Acknowledged(const Frame& frame);
    // Whether a step whose exchanges went well may count as done: at once while no exchange of
    // the action has failed, otherwise only when no byte arrives within kOwedReplyWait after the
    // step's last frame. A byte leaves the line to be resynchronised before the next frame.
    bool RepliesInStep();
};

bool IsAcknowledgement(std::span<const std::uint8_t> reply);

}  // namespace torrin
