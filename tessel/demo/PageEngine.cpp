#include "PageEngine.h"

#include "BoardRegisters.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

PageEngine::PageEngine(int boardType, DemoFlags& flags, Hooks hooks)
    : boardType_(boardType), flags_(flags), hooks_(std::move(hooks)) {}

void PageEngine::TabClick() {
    if (!flags_.FormReady) return;
    if (looping_ || handshaking_) {
        // Called from the yield of the running loop or of a page's handshake: that page ends
        // first.
        superseded_ = true;
        startPending_ = hooks_.currentPage() != DemoPage::Control;
        if (startPending_) {
            flags_.PollRunning = false;
        } else {
            hooks_.enterControl();
        }
        return;
    }
    do {
        startPending_ = false;
        const DemoPage page = hooks_.currentPage();
        if (page == DemoPage::Control) {
            hooks_.enterControl();
            return;
        }
        StartStreamingPage(page);
    } while (startPending_ && !hooks_.unloaded());
}

void PageEngine::StartStreamingPage(DemoPage page) {
    const PageTraffic traffic = TrafficOf(page, boardType_);
    hooks_.resetShapeColors();
    flags_.PollRunning = false;
    StreamBreak();
    platform::Sleep(traffic.stopPauseMs);
    if (!flags_.ChipPowered) {
        platform::MsgBox("QM4730 is in Shutdown Mode. No Results Available");
        return;
    }
    superseded_ = false;
    handshaking_ = true;
    // A page chosen or the window closed while the handshake yields ends it at its next try,
    // before the board takes the mode: this page does not run, and there is nothing to close.
    const std::optional<std::int16_t> handshake =
        ModeHandshake(traffic.modeWord, [this] { return !superseded_ && !hooks_.unloaded(); });
    handshaking_ = false;
    if (!handshake) return;
    std::int16_t status = *handshake;
    flags_.PollRunning = true;
    // The Demo page always begins with a poll; the others read a record the firmware already
    // reported ready in the handshake.
    if (page == DemoPage::Demo) status = 0;
    if (hooks_.startPage) hooks_.startPage(page);
    Loop(page, status);
}

void PageEngine::Loop(DemoPage page, std::int16_t status) {
    const PageTraffic traffic = TrafficOf(page, boardType_);
    WarmUp warmUp(page, boardType_);
    RecordBuffer record{};
    looping_ = true;
    for (;;) {
        platform::DoEvents();
        if (!flags_.PollRunning) break;
        const bool reading = status == 1;
        if (reading) {
            if (ReadRecord(traffic, record, status) && warmUp.ShowsRecord()) {
                hooks_.setLamp(page, kLampRed);
                if (hooks_.showRecord)
                    hooks_.showRecord(page, std::span(record).first(
                                                static_cast<std::size_t>(traffic.recordCount)));
            }
        } else {
            status = StatusPoll(traffic.pollRegister, traffic.pollCount);
            if (LampWhitensAfterPoll(page, boardType_, warmUp.Count()))
                hooks_.setLamp(page, kLampWhite);
            if (traffic.pollPauseMs > 0) platform::Sleep(traffic.pollPauseMs);
        }
        warmUp.Pass(reading);
    }
    looping_ = false;
    StreamBreak();
}

// A reply that stored nothing is not a record: the page keeps what it shows.
bool PageEngine::ReadRecord(const PageTraffic& traffic, RecordBuffer& record,
                            std::int16_t& status) {
    return ReadRegisters(board::RESULT_WINDOW, traffic.recordCount, BoardSpace, 1, status,
                         std::span(record).first(static_cast<std::size_t>(traffic.recordCount)));
}

}  // namespace tessel
