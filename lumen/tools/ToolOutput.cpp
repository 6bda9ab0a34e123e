/*
 * Writes each line with a checked fwrite and records in lost_ only the first stream that failed,
 * with errno's text. flush adds standard output's buffered data to the check. finish turns any
 * recorded loss into a failure status.
 */
#include "ToolOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

bool writeLine(std::FILE* stream, const std::string& line) {
    const std::string text = line + '\n';
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace

ToolOutput::ToolOutput(std::string tool) : tool_(std::move(tool)) {}

void ToolOutput::print(const std::string& line) {
    check(writeLine(stdout, line), "standard output");
}

void ToolOutput::printError(const std::string& line) {
    check(writeLine(stderr, line), "standard error");
}

bool ToolOutput::flush() {
    check(std::fflush(stdout) == 0, "standard output");
    return lost_.empty();
}

int ToolOutput::finish(int status) {
    if (flush()) return status;
    // Standard error may be the stream that failed; nothing is left to tell then but the status.
    std::fprintf(stderr, "%s: cannot write %s\n", tool_.c_str(), lost_.c_str());
    // A loss after a status of 0 becomes 1; a failure status already given is kept.
    return status != 0 ? status : 1;
}

void ToolOutput::check(bool written, const char* stream) {
    if (!written && lost_.empty()) lost_ = std::string(stream) + ": " + std::strerror(errno);
}
