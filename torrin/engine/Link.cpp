#include "Link.h"

namespace torrin {

bool Link::Exchange(const Frame& frame, std::int32_t replyLength) {
    port.Write(g.PortHandle, frame.data(), static_cast<std::int32_t>(frame.size()));
    return port.Read(g.PortHandle, g.RxBuffer.data(), replyLength, kReadTimeout) == 1;
}

bool Link::Acknowledged(const Frame& frame) {
    return Exchange(frame, kAckLength) && g.RxBuffer[0] == kAck;
}

}  // namespace torrin
