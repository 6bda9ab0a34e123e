/*
 * Builds the boot loader's frames as byte vectors. CommandFrame wraps every lettered command in
 * its header and appends the checksum over all bytes after the first two. The per-command builders
 * only pack their payloads, splitting 16-bit numbers high byte first through High and Low.
 * QuickPageFrame has its own shorter header, and IdentifyRequest is four fixed bytes.
 */
#include "Protocol.h"

namespace torrin {

namespace {

// Only bits 8 to 15 and bits 0 to 7 survive: High(0x1234) is 0x12, Low(0x1234) is 0x34, and
// anything above 16 bits is dropped.
std::uint8_t High(std::int32_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
std::uint8_t Low(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

std::uint8_t Checksum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (auto byte : bytes) sum += byte;
    // The outer % 256 turns a sum of 0 into 0 rather than 256. Example: CommandFrame('A') sums
    // 0x01 + 0x41 = 0x42, so the checksum is 0xBE.
    return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

Frame CommandFrame(char letter, std::span<const std::uint8_t> payload) {
    Frame frame{0x07, 0x0E, static_cast<std::uint8_t>(1 + payload.size()),
                static_cast<std::uint8_t>(letter)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    // Skipping the first two bytes makes the checksum cover N, the letter and the payload.
    frame.push_back(Checksum(std::span(frame).subspan(2)));
    return frame;
}

Frame QuickPageFrame(int page, const CodeImage::Page& bytes) {
    // Reserved up front: the whole frame is one allocation of its known size.
    Frame frame;
    frame.reserve(3 + bytes.size() + 1);
    frame.push_back(0x07);
    frame.push_back('Q');
    frame.push_back(static_cast<std::uint8_t>(page));
    frame.insert(frame.end(), bytes.begin(), bytes.end());
    // Here the sum starts at the page number. The page is cast to one byte, so only pages 0 to 255
    // come out as given.
    frame.push_back(Checksum(std::span(frame).subspan(2)));
    return frame;
}

Frame IdentifyRequest() {
    return {0x21, 0x5A, 0x00, 0xA6};
}

Frame EraseFrame(bool codeAndData) {
    return CommandFrame(codeAndData ? 'A' : 'C');
}

Frame BaudrateFrame(std::uint8_t t3con, std::uint8_t t3fd) {
    const std::uint8_t payload[] = {t3con, t3fd};
    return CommandFrame('B', payload);
}

Frame WriteCodeFrame(std::uint16_t address, std::span<const std::uint8_t> data) {
    // Example: address 0x1000 with data AB CD gives payload 00 10 00 AB CD and N = 6.
    std::vector<std::uint8_t> payload{0x00, High(address), Low(address)};
    payload.insert(payload.end(), data.begin(), data.end());
    return CommandFrame('W', payload);
}

Frame DataPageFrame(std::int32_t page, const std::array<std::uint8_t, 4>& bytes) {
    const std::uint8_t payload[] = {0x00,     High(page), Low(page), bytes[0],
                                    bytes[1], bytes[2],   bytes[3]};
    return CommandFrame('E', payload);
}

Frame ReadBackFrame(int page) {
    const std::uint8_t payload[] = {static_cast<std::uint8_t>(page)};
    return CommandFrame('V', payload);
}

Frame SecurityFrame(std::uint8_t securityByte) {
    const std::uint8_t payload[] = {securityByte};
    return CommandFrame('S', payload);
}

Frame BootloadFrame(std::uint8_t bootloadByte) {
    const std::uint8_t payload[] = {bootloadByte};
    return CommandFrame('F', payload);
}

Frame RunFrame(std::int32_t address) {
    const std::uint8_t payload[] = {0x00, High(address), Low(address)};
    return CommandFrame('U', payload);
}

}  // namespace torrin
