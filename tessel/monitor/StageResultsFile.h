#pragma once
// The stage results file: a header line, then one line of the six chart values per shown
// record. ASCII lines ended by CR LF. While open it is registered with the program's end, so a
// fatal failure closes it too.

#include <cstdio>
#include <string>

#include "StageRecords.h"

namespace tessel {

class StageResultsFile {
public:
    StageResultsFile() = default;
    ~StageResultsFile() { Close(); }
    StageResultsFile(const StageResultsFile&) = delete;
    StageResultsFile& operator=(const StageResultsFile&) = delete;

    // Creates the file (an existing one is emptied) and writes the header. False when the
    // file cannot be made or the header not written; then nothing stays open.
    bool Create(const std::string& path);
    // Writes one record line and hands it to the system at once, so that a full disk or a
    // vanished file shows at this line. False when it did not reach the file.
    bool WriteRecord(const TracedValues& values);
    // Closing a file that is not open does nothing.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    static std::string HeaderLine();
    static std::string RecordLine(const TracedValues& values);

private:
    bool Write(const std::string& line);

    std::FILE* file_ = nullptr;
    int closerId_ = -1;
};

}  // namespace tessel
