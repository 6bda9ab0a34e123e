#include "CdcResultsFile.h"

#include "NumberText.h"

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
    if (file_.Open(path) && WriteLine(CdcHeaderLine())) return true;
    Close();
    return false;
}

bool CdcResultsFile::Write(const ConverterRecord& record) {
    return IsOpen() && WriteLine(CdcRecordLine(record));
}

// Each line goes to the system at once, so that a full disk shows at the record that did not
// fit, and what was written survives a program that ends.
bool CdcResultsFile::WriteLine(const std::string& line) {
    return file_.Append(line + "\r\n");
}

}  // namespace tessel
