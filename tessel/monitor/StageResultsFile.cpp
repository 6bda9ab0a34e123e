#include "StageResultsFile.h"

#include <algorithm>

#include "NumberText.h"

namespace tessel {

std::string StageResultsFile::HeaderLine() {
    return "CDC-Val\tAmb-Val\tMax-Avg Max-Thrsh Min-Avg Min-Thrsh\r\n";
}

std::string StageResultsFile::RecordLine(const TracedValues& values) {
    return std::string(LineText(values).View());
}

// Each value in signed form; a TAB and a blank after each but the third (a TAB alone) and the
// last (CR LF).
StageResultsFile::LineText::LineText(const TracedValues& values) {
    constexpr std::array<std::string_view, 6> kAfter{"\t ", "\t ", "\t", "\t ", "\t ", "\r\n"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        Append(SignedForm(values[i]));
        Append(kAfter[i]);
    }
}

void StageResultsFile::LineText::Append(std::string_view text) {
    const std::size_t n = std::min(text.size(), chars_.size() - size_);
    std::copy_n(text.begin(), n, chars_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += n;
}

bool StageResultsFile::Create(const std::string& path) {
    if (file_.Open(path) && file_.Append(HeaderLine())) return true;
    Close();
    return false;
}

bool StageResultsFile::WriteRecord(const TracedValues& values) {
    return file_.Append(LineText(values).View());
}

}  // namespace tessel
