// The data-flash file check and the data download: a file the check accepts names only pages up
// to the part's highest, and its download brings each line's four bytes to its page in frames
// the part takes. A refused file shows at most the one message of a page beyond the part, and
// nothing of it is sent.

#include <cstdint>
#include <map>

#include "DataFile.h"
#include "Download_Module.h"
#include "FuzzSupport.h"

namespace {

using namespace torrin;

// Pages as the configuration file's four digits can give them.
constexpr int kLargestDataSize = 9999;

const test::ShownMessage kPageTooLarge{
    "A data flash memory address specified in the text file is larger than that allowed for "
    "this Vantor",
    "Torrin"};

void RequireDownloadPlacesEveryLine(const DataFile& file) {
    fuzz::PartOnLine line({.dataPages = kLargestDataSize + 1});
    fuzz::Require(DownloadData(line.link, file), "a part taking every frame takes the data");
    fuzz::Require(line.part.FrameErrors().empty(), "every data frame is well formed");
    std::map<std::int32_t, std::array<std::uint8_t, 4>> pages;
    for (const auto& data : file.lines) pages[data.page] = data.bytes;
    for (const auto& [page, bytes] : pages) {
        fuzz::Require(line.part.DataPage(page) == bytes, "each page holds its last line's bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::int32_t dataSize = (data[0] << 8 | data[1]) % (kLargestDataSize + 1);
    const std::string path = fuzz::InputFile("input.txt", fuzz::Text(data + 2, size - 2));
    test::RecordingMessages messages;
    const auto file = ReadDataFile(path, dataSize);
    const bool accepted = CheckDataFile(file, messages);
    fuzz::Require(messages.shown.size() <= 1, "a data file shows at most one message");
    if (!messages.shown.empty()) {
        fuzz::Require(!accepted && messages.shown[0] == kPageTooLarge,
                      "the one message of the check names a page beyond the part");
    }
    if (!accepted) {
        fuzz::PartOnLine line({.dataPages = kLargestDataSize + 1});
        fuzz::Require(!DownloadData(line.link, file) && line.part.Commands().empty(),
                      "nothing of a refused data file is sent");
        return 0;
    }
    for (const auto& line : file.lines) {
        fuzz::Require(line.page >= 0 && line.page <= dataSize,
                      "an accepted data file names only pages of the part");
    }
    RequireDownloadPlacesEveryLine(file);
    return 0;
}
