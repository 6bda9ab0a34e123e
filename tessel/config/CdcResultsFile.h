#pragma once
// The CDC results file: ASCII lines ended by CR LF, a header naming the twelve stages, then one
// line per converter record shown. A record line puts a blank before every number and a TAB
// and a blank between two numbers, but a TAB alone after stages 2 and 7: that uneven spacing
// is the file's established layout and is kept byte for byte.

#include <array>
#include <cstdint>
#include <string>

#include "LineFile.h"

namespace tessel {

inline constexpr int kConverterRecordWords = 12;
// The record of the converter mode: word i is the result of stage i, 0 to 65535.
using ConverterRecord = std::array<std::int32_t, kConverterRecordWords>;

// "Stage 0" ... "Stage 11" joined by TABs, without the line end.
std::string CdcHeaderLine();
// One record's line without the line end.
std::string CdcRecordLine(const ConverterRecord& record);

// The file while it is open. The program's end closes it too.
class CdcResultsFile {
public:
    // Creates the file, or empties it, and writes the header line. False, with no file left
    // open, when either fails.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    // Appends the record's line; false when it did not reach the file whole or the file is
    // gone. The file then still ends with the last whole line.
    bool Write(const ConverterRecord& record);
    void Close() { file_.Close(); }

private:
    bool WriteLine(const std::string& line);

    platform::LineFile file_;
};

}  // namespace tessel
