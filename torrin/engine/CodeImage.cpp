#include "CodeImage.h"

#include <algorithm>

#include "HexFile.h"

namespace torrin {

CodeImage::CodeImage() {
    for (auto& page : pages_) page.fill(0xFF);
}

void CodeImage::Place(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    for (auto byte : bytes) {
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

std::optional<CodeImage> BuildCodeImage(const std::string& path) {
    const auto records = ReadHexRecords(path);
    if (!records) return std::nullopt;
    CodeImage image;
    for (const auto& record : *records) {
        if (KindOf(record) == RecordKind::Data) image.Place(record.address, record.data);
    }
    return image;
}

}  // namespace torrin
