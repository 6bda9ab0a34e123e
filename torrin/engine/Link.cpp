#include "Link.h"

#include <algorithm>
#include <vector>

#include "LineTime.h"

namespace torrin {

namespace {

std::int32_t Milliseconds(std::chrono::milliseconds span) {
    return static_cast<std::int32_t>(span.count());
}

// Throws away what arrives until the line has been quiet long enough.
void Resynchronise(Link& link) {
    auto& line = link.g.line;
    // Only the first frame in a row that got no reply may still have one coming: a part that
    // stays silent is not waited for at every frame.
    auto wait = line.unanswered == 1 ? kOwedReplyWait : kQuietSpan;
    const auto giveUp = LineClock::now() + kLongestResync;
    std::uint8_t discarded = 0;
    while (link.port.Read(link.g.PortHandle, &discarded, 1, Milliseconds(wait)) == 1 &&
           LineClock::now() < giveUp) {
        wait = kQuietSpan;
    }
    line.resyncPending = false;
}

// Reads on until the line has been quiet for kQuietSpan and keeps the last `replyLength` bytes
// in RxBuffer; false when the line never fell quiet.
bool Settle(Link& link, std::int32_t replyLength) {
    auto& buffer = link.g.RxBuffer;
    std::vector<std::uint8_t> arrived(buffer.begin(), buffer.begin() + replyLength);
    const auto giveUp = LineClock::now() + kLongestResync;
    std::uint8_t byte = 0;
    while (link.port.Read(link.g.PortHandle, &byte, 1, Milliseconds(kQuietSpan)) == 1) {
        arrived.push_back(byte);
        if (LineClock::now() >= giveUp) return false;
    }
    std::copy(arrived.end() - replyLength, arrived.end(), buffer.begin());
    return true;
}

}  // namespace

bool IsAcknowledgement(std::span<const std::uint8_t> reply) {
    return !reply.empty() && reply[0] == kAck;
}

Reply Link::Exchange(const Frame& frame, std::int32_t replyLength, const ExpectedReply& expected) {
    auto& line = g.line;
    if (line.resyncPending) Resynchronise(*this);
    port.Write(g.PortHandle, frame.data(), static_cast<std::int32_t>(frame.size()));
    bool whole = port.Read(g.PortHandle, g.RxBuffer.data(), replyLength, kReadTimeout) == 1;
    if (whole && line.inDoubt) whole = Settle(*this, replyLength);
    const auto length = static_cast<std::size_t>(replyLength);
    const Reply reply = !whole                                          ? Reply::Missing
                        : expected(std::span(g.RxBuffer).first(length)) ? Reply::Expected
                                                                        : Reply::Unexpected;
    line.unanswered = reply == Reply::Missing ? line.unanswered + 1 : 0;
    line.inDoubt = reply != Reply::Expected;
    line.resyncPending = line.inDoubt;
    if (line.inDoubt) line.actionFailed = true;
    return reply;
}

bool Link::RepliesInStep() {
    auto& line = g.line;
    if (!line.actionFailed) return true;
    std::uint8_t byte = 0;
    if (port.Read(g.PortHandle, &byte, 1, Milliseconds(kOwedReplyWait)) != 1) return true;
    line.inDoubt = true;
    line.resyncPending = true;
    return false;
}

bool Link::Acknowledged(const Frame& frame) {
    return Exchange(frame, kAckLength, IsAcknowledgement) == Reply::Expected;
}

}  // namespace torrin
