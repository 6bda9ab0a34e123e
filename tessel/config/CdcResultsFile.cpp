#include "CdcResultsFile.h"

#include "FileSave.h"
#include "NumberText.h"
#include "Platform.h"

namespace tessel {

namespace {

// The separator after a stage's word: stages 2 and 7 end with a TAB alone.
const char* SeparatorAfter(int stage) {
    return stage == 2 || stage == 7 ? "\t" : "\t ";
}

}  // namespace

std::string CdcHeaderLine() {
    std::string line;
    for (int stage = 0; stage < kConverterRecordWords; ++stage) {
        if (stage > 0) line += '\t';
        line += "Stage " + PlainForm(stage);
    }
    return line;
}

std::string CdcRecordLine(const ConverterRecord& record) {
    std::string line;
    for (int stage = 0; stage < kConverterRecordWords; ++stage) {
        line += SignedForm(record[stage]);
        if (stage + 1 < kConverterRecordWords) line += SeparatorAfter(stage);
    }
    return line;
}

bool CdcResultsFile::Open(const std::string& path) {
    Close();
    out_ = platform::OpenEmptied(path);
    if (out_ == nullptr) return false;
    closerId_ = platform::RegisterOpenFile([this] {
        closerId_ = -1;
        std::fclose(out_);
        out_ = nullptr;
    });
    if (WriteLine(CdcHeaderLine())) return true;
    Close();
    return false;
}

bool CdcResultsFile::Write(const ConverterRecord& record) {
    return IsOpen() && WriteLine(CdcRecordLine(record));
}

bool CdcResultsFile::WriteLine(const std::string& line) {
    // Flushed line by line so that a full disk shows at the record that did not fit, and what
    // was written survives a program that ends.
    const std::string text = line + "\r\n";
    return std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0;
}

void CdcResultsFile::Close() {
    if (closerId_ >= 0) platform::UnregisterOpenFile(closerId_);
    closerId_ = -1;
    if (out_ != nullptr) std::fclose(out_);
    out_ = nullptr;
}

}  // namespace tessel
