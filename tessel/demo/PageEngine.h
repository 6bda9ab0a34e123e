#pragma once
// The engine behind the three streaming pages of the demonstration window. Choosing a page
// stops the running loop, puts the firmware into the page's mode with a handshake and runs a
// loop inside the tab procedure: poll the firmware's status, read each record it reports
// ready, hand the record to the page. The loop yields to the event loop once per pass, and
// every event that stops it clears PollRunning.
//
// One loop polls at a time: a page chosen while a loop runs does not start inside that loop's
// yield; it stops the loop, which ends with its StreamBreak, and the page then starts from the
// tab procedure that ran the loop. The mode handshake yields too: a page chosen meanwhile
// takes over in the same way, and a board that does not take the mode word runs no page.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "DemoFlags.h"
#include "DemoRecords.h"

namespace tessel {

inline constexpr std::uint32_t kLampRed = 0x0000FF;
inline constexpr std::uint32_t kLampWhite = 0xFFFFFF;

class PageEngine {
public:
    struct Hooks {
        std::function<DemoPage()> currentPage;
        // The Control page's entry; it stops a running loop itself.
        std::function<void()> enterControl;
        // Every shape of the window back to white, when a streaming page starts.
        std::function<void()> resetShapeColors;
        // The page's "Interface Active" lamp; colours are 0x00BBGGRR.
        std::function<void(DemoPage, std::uint32_t)> setLamp;
        // The page's loop is about to start: its display state starts afresh.
        std::function<void(DemoPage)> startPage;
        // The page's display step for a record shown; none while the page has no display.
        std::function<void(DemoPage, std::span<const std::int32_t>)> showRecord;
        // True once the window has unloaded: a pending page start is dropped.
        std::function<bool()> unloaded;
    };

    PageEngine(int boardType, DemoFlags& flags, Hooks hooks);

    // The tab procedure: runs the page of the tab shown and returns when its loop has ended.
    void TabClick();
    bool Looping() const { return looping_; }

private:
    void StartStreamingPage(DemoPage page);
    void Loop(DemoPage page, std::int16_t status);
    // One record read; false when the reply stored nothing.
    bool ReadRecord(const PageTraffic& traffic, RecordBuffer& record, std::int16_t& status);

    int boardType_;
    DemoFlags& flags_;
    Hooks hooks_;
    bool looping_ = false;
    bool handshaking_ = false;
    // A page was chosen while a loop or a handshake yielded.
    bool superseded_ = false;
    bool startPending_ = false;
};

}  // namespace tessel
