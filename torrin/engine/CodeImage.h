#pragma once
// The code flash's image in the pages the boot loader writes and reads back, filled from a HEX
// file's data records.

#include <array>
#include <cstdint>
#include <span>

namespace torrin {

inline constexpr int kPageCount = 248;
inline constexpr int kPageSize = 256;
inline constexpr std::int32_t kCodeBytes = kPageCount * kPageSize;  // 0000h to F7FFh

// The code flash as a HEX file fills it: every byte 0xFF until a record places one there.
class CodeImage {
public:
    using Page = std::array<std::uint8_t, kPageSize>;

    CodeImage();

    // Places bytes from `address` on; a later record overwrites an earlier one. Bytes beyond
    // the image are dropped (the file check refuses such records).
    void Place(std::uint32_t address, std::span<const std::uint8_t> bytes);

    const Page& PageAt(int page) const { return pages_[static_cast<std::size_t>(page)]; }
    bool IsBlank(int page) const;
    int NonBlankPages() const;

private:
    std::array<Page, kPageCount> pages_;
};

struct HexFile;

// The image of the data records of a HEX file as it was read.
CodeImage BuildCodeImage(const HexFile& file);

}  // namespace torrin
