#pragma once
// The windows keep every colour as 0x00BBGGRR; Qt wants red first. Only painting converts.

#include <QColor>
#include <cstdint>

namespace tessel::platform {

inline QColor FromBgr(std::uint32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace tessel::platform
