#include "StageResultsFile.h"

#include "NumberText.h"
#include "Platform.h"

namespace tessel {

std::string StageResultsFile::HeaderLine() {
    return "CDC-Val\tAmb-Val\tMax-Avg Max-Thrsh Min-Avg Min-Thrsh\r\n";
}

std::string StageResultsFile::RecordLine(const TracedValues& v) {
    return SignedForm(v[0]) + "\t " + SignedForm(v[1]) + "\t " + SignedForm(v[2]) + "\t" +
           SignedForm(v[3]) + "\t " + SignedForm(v[4]) + "\t " + SignedForm(v[5]) + "\r\n";
}

bool StageResultsFile::Create(const std::string& path) {
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    closerId_ = platform::RegisterOpenFile([this] { Close(); });
    if (Write(HeaderLine())) return true;
    Close();
    return false;
}

bool StageResultsFile::WriteRecord(const TracedValues& values) {
    return IsOpen() && Write(RecordLine(values));
}

bool StageResultsFile::Write(const std::string& line) {
    return std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
           std::fflush(file_) == 0;
}

void StageResultsFile::Close() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    // The program's end runs the closer and forgets it by itself.
    if (closerId_ >= 0) platform::UnregisterOpenFile(closerId_);
    closerId_ = -1;
}

}  // namespace tessel
