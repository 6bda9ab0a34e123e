#pragma once
// What a command-line tool prints. A script that reads a tool's output must never take a line
// lost to a full disk or a closed stream for a result: every write is checked, and a tool whose
// output was not all written ends with a failure status and says so where it still can.

#include <string>

class ToolOutput {
public:
    explicit ToolOutput(std::string tool);

    // One line on standard output.
    void print(const std::string& line);
    // One line on standard error.
    void printError(const std::string& line);
    // Writes out what standard output holds now; false when any of its output was lost.
    bool flush();
    // The status to end with: `status`, or 1 when anything printed was lost; the loss is then
    // said on standard error, when that can still be written.
    int finish(int status);

private:
    void check(bool written, const char* stream);

    std::string tool_;
    std::string lost_;  // the first stream that lost output and why; empty while none has
};
