#pragma once
// The stage results file: a header line, then one line of the six chart values per shown
// record. ASCII lines ended by CR LF. While open it is registered with the program's end, so a
// fatal failure closes it too.

#include <array>
#include <string>
#include <string_view>

#include "LineFile.h"
#include "StageRecords.h"

namespace tessel {

class StageResultsFile {
public:
    // Creates the file (an existing one is emptied) and writes the header. False when the
    // file cannot be made or the header not written; then nothing stays open.
    bool Create(const std::string& path);
    // Writes one record line and hands it to the system at once, so that a full disk or a
    // vanished file shows at this line. False when it did not reach the file whole or the file
    // is gone; the file then still ends with the last whole line.
    bool WriteRecord(const TracedValues& values);
    // Closing a file that is not open does nothing.
    void Close() { file_.Close(); }
    bool IsOpen() const { return file_.IsOpen(); }

    static std::string HeaderLine();
    static std::string RecordLine(const TracedValues& values);

private:
    // A record line formed in place, so that writing one costs no allocation: six values of
    // at most eleven characters, their separators and CR LF.
    class LineText {
    public:
        explicit LineText(const TracedValues& values);
        std::string_view View() const { return {chars_.data(), size_}; }

    private:
        void Append(std::string_view text);
        std::array<char, 96> chars_{};
        std::size_t size_ = 0;
    };

    platform::LineFile file_;
};

}  // namespace tessel
