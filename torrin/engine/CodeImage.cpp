/*
 * Keeps the code flash as 248 pages of 256 bytes, all 0xFF at first, and lays a HEX file's data
 * records over them in file order.
 */
#include "CodeImage.h"

#include <algorithm>

#include "HexFile.h"

namespace torrin {

CodeImage::CodeImage() {
    for (auto& page : pages_) page.fill(0xFF);
}

void CodeImage::Place(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    for (auto byte : bytes) {
        // Each byte is checked, so a record crossing F800h keeps its bytes below it. Address
        // 0x0123 goes to page 1, offset 0x23.
        if (address >= static_cast<std::uint32_t>(kCodeBytes)) return;
        pages_[address / kPageSize][address % kPageSize] = byte;
        ++address;
    }
}

bool CodeImage::IsBlank(int page) const {
    const auto& bytes = PageAt(page);
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

int CodeImage::NonBlankPages() const {
    int count = 0;
    for (int page = 0; page < kPageCount; ++page) count += IsBlank(page) ? 0 : 1;
    return count;
}

CodeImage BuildCodeImage(const HexFile& file) {
    CodeImage image;
    for (const auto& entry : file.records) {
        if (entry.kind == RecordKind::Data) image.Place(entry.record.address, entry.record.data);
    }
    return image;
}

}  // namespace torrin
