#pragma once
// The boot loader's frames byte for byte: their layout and checksum, one builder per command, and
// the replies' lengths and time-out.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "CodeImage.h"

namespace torrin {

using Frame = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::int32_t kReadTimeout = 500;
inline constexpr std::int32_t kAckLength = 1;
inline constexpr std::int32_t kIdentifyReplyLength = 25;
inline constexpr std::int32_t kReadBackLength = 257;

// Two's complement of the low byte of the sum, so that the bytes and the checksum sum to 0.
std::uint8_t Checksum(std::span<const std::uint8_t> bytes);

// 07 0E N letter payload checksum, N = 1 + payload length.
Frame CommandFrame(char letter, std::span<const std::uint8_t> payload = {});

// 07 'Q' page, the 256 bytes, checksum over the page number and the bytes.
Frame QuickPageFrame(int page, const CodeImage::Page& bytes);

Frame IdentifyRequest();

Frame EraseFrame(bool codeAndData);
Frame BaudrateFrame(std::uint8_t t3con, std::uint8_t t3fd);
Frame WriteCodeFrame(std::uint16_t address, std::span<const std::uint8_t> data);
Frame DataPageFrame(std::int32_t page, const std::array<std::uint8_t, 4>& bytes);
Frame ReadBackFrame(int page);
Frame SecurityFrame(std::uint8_t securityByte);
Frame BootloadFrame(std::uint8_t bootloadByte);
Frame RunFrame(std::int32_t address);

}  // namespace torrin
