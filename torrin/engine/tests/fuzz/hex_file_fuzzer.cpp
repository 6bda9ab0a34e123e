// The HEX file check and the code download: a file the check accepts places nothing outside the
// code size and holds only record kinds the boot loader can take, and both download modes carry
// it to the part in frames the part takes, leaving the part's flash equal to the file's image. A
// file the check refuses has shown why.

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "CodeImage.h"
#include "Download_Module.h"
#include "FuzzSupport.h"
#include "HexFile.h"

namespace {

using namespace torrin;

// The first two bytes choose the part's code size, up to beyond the image.
std::int32_t CodeSizeOf(const std::uint8_t* data) {
    return data[0] << 8 | data[1];
}

void RequireRefusalShown(const test::RecordingMessages& messages) {
    fuzz::Require(!messages.shown.empty(), "a refused HEX file shows a message");
    for (const auto& shown : messages.shown) {
        const bool invalid = shown == test::ShownMessage{"Invalid Hex File", "Warning"};
        const bool tooBig = shown == test::ShownMessage{"Hex File too big", "Warning Hex File"};
        fuzz::Require(invalid || tooBig, "a refused HEX file shows only the check's messages");
    }
}

// The record kinds as the file's text gives them, read apart from the HEX reader: the type is
// the two digits after the address, and an extended address (02, 04) moves code only when one of
// its digits is not zero.
enum class TextKind { Data, End, Inert, MovesCode, Unknown };

TextKind TextKindOf(std::string_view record) {
    const auto type = record.substr(7, 2);
    if (type == "00") return TextKind::Data;
    if (type == "01") return TextKind::End;
    if (type == "03" || type == "05") return TextKind::Inert;
    if (type != "02" && type != "04") return TextKind::Unknown;
    const auto digits = record.substr(9, record.size() - 11);
    return digits.find_first_not_of('0') == std::string_view::npos ? TextKind::Inert
                                                                   : TextKind::MovesCode;
}

// Every line that reads as a record (':' and at least the fixed fields, blanks and CR around it
// dropped) has a kind the downloader may take.
void RequireOnlyKindsTheLoaderTakes(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const auto record =
            std::string_view(line).substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (!record.starts_with(':') || record.size() < 11) continue;
        const auto kind = TextKindOf(record);
        fuzz::Require(kind != TextKind::MovesCode,
                      "an accepted HEX file has no extended address other than 0");
        fuzz::Require(kind != TextKind::Unknown, "an accepted HEX file has no unknown record type");
    }
}

using Flash = std::array<std::uint8_t, kCodeBytes>;

// The code flash as one array, filled by the data records (type 00) of an accepted file: the last
// record that covers a byte wins, and records of other types place nothing.
Flash FlashOfDataRecords(const std::vector<HexFileRecord>& records) {
    Flash flash;
    flash.fill(0xFF);
    for (const auto& [line, kind, record] : records) {
        if (record.type != 0) continue;
        std::copy(record.data.begin(), record.data.end(), flash.begin() + record.address);
    }
    return flash;
}

Flash FlashOfImage(const CodeImage& image) {
    Flash flash;
    for (int page = 0; page < kPageCount; ++page) {
        std::copy_n(image.PageAt(page).begin(), kPageSize, flash.begin() + page * kPageSize);
    }
    return flash;
}

Flash FlashOfPart(const sim::VantorPart& part) {
    Flash flash;
    for (std::size_t address = 0; address < flash.size(); ++address) {
        flash[address] = part.CodeByte(static_cast<std::uint32_t>(address));
    }
    return flash;
}

void RequireDownloadsGiveTheImage(const HexFile& file, const Flash& image) {
    fuzz::PartOnLine byRecords({});
    fuzz::Require(DownloadCode(byRecords.link, file),
                  "a part taking every frame takes the records");
    fuzz::Require(byRecords.part.FrameErrors().empty(), "every record frame is well formed");
    fuzz::Require(FlashOfPart(byRecords.part) == image, "the record download leaves the image");

    fuzz::PartOnLine byPages({});
    fuzz::Require(QuickDownloadCode(byPages.link, file),
                  "a part taking every frame takes the pages");
    fuzz::Require(byPages.part.FrameErrors().empty(), "every page frame is well formed");
    fuzz::Require(FlashOfPart(byPages.part) == image, "the page download leaves the image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::int32_t codeSize = CodeSizeOf(data);
    const std::string path = fuzz::InputFile("input.hex", fuzz::Text(data + 2, size - 2));
    test::RecordingMessages messages;
    const auto file = ReadHexFile(path, codeSize);
    if (!CheckHexFile(file, messages)) {
        RequireRefusalShown(messages);
        return 0;
    }
    fuzz::Require(messages.shown.empty(), "an accepted HEX file shows no message");
    RequireOnlyKindsTheLoaderTakes(fuzz::Text(data + 2, size - 2));
    const std::int32_t limit = std::min(codeSize, kCodeBytes);
    for (const auto& [line, kind, record] : file.records) {
        if (record.type == 0) {
            fuzz::Require(record.End() <= static_cast<std::uint32_t>(limit),
                          "an accepted data record lies inside the code size and the image");
        }
    }
    const Flash flash = FlashOfImage(BuildCodeImage(file));
    fuzz::Require(std::all_of(flash.begin() + limit, flash.end(), [](auto b) { return b == 0xFF; }),
                  "an accepted HEX file places nothing beyond the code size");
    fuzz::Require(flash == FlashOfDataRecords(file.records),
                  "the image holds each data record's bytes, the later record winning");
    RequireDownloadsGiveTheImage(file, flash);
    return 0;
}
