#pragma once
// What the downloader's tests share: recording message boxes and progress bar, a full-size HEX
// image, a folder of its own for fixture files and copies of programs for another user.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Messages.h"
#include "ProgressBar.h"
#include "SerialPort.h"

namespace torrin::test {

struct ShownMessage {
    std::string text;
    std::string title;
    bool operator==(const ShownMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownMessage& message) {
    return out << '"' << message.text << "\" titled \"" << message.title << '"';
}

class RecordingMessages : public Messages {
public:
    void MsgBox(const std::string& text, const std::string& title) override {
        shown.push_back({text, title});
    }
    std::vector<ShownMessage> shown;
};

// Keeps every step made on the bar as text: "Visible 1", "Min 0", "Max 3", "Value 0".
class RecordingProgress : public ProgressBar {
public:
    void SetVisible(bool visible) override { Step("Visible", visible ? 1 : 0); }
    void SetMin(float min) override {
        min_ = min;
        Step("Min", min);
    }
    void SetMax(float max) override { Step("Max", max); }
    void SetValue(float value) override { Step("Value", value); }
    float Min() const override { return min_; }

    std::vector<std::string> steps;

private:
    void Step(const char* what, float value);
    float min_ = 0;
};

// A bar that shows nothing, for runs where only the time counts.
class NoProgress : public ProgressBar {
public:
    void SetVisible(bool) override {}
    void SetMin(float) override {}
    void SetMax(float) override {}
    void SetValue(float) override {}
    float Min() const override { return 0; }
};

// A line that passes every call on to another; a test overrides what it watches or changes.
class ForwardingPort : public SerialPort {
public:
    explicit ForwardingPort(SerialPort& line) : line_(line) {}

    std::int32_t Open(std::int32_t baudrate, std::int16_t portNumber) override {
        return line_.Open(baudrate, portNumber);
    }
    void Close(std::int32_t handle) override { line_.Close(handle); }
    std::int16_t Read(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                      std::int32_t timeout) override {
        return line_.Read(handle, buffer, count, timeout);
    }
    void Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t count) override {
        line_.Write(handle, bytes, count);
    }

private:
    SerialPort& line_;
};

// A HEX file that fills 62 KB (248 pages less the top 6) with 16-byte records.
std::string FullImageHex();

// The C library's numbers under a locale that writes a decimal comma, as on a German or French
// desktop, for the lifetime of the object. Where none is installed, one is generated once per
// test program into a folder of its own (LOCPATH). The test skips with Unavailable() when
// neither can be had.
class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // Empty while the locale is in force; else why it could not be had.
    const std::string& Unavailable() const { return unavailable_; }

private:
    std::string savedLocale_;
    std::optional<std::string> savedLocPath_;
    std::string unavailable_;
};

// A copy of a program for a test that runs it as another user, readable and runnable by every
// user whatever the umask, in a folder of its own under the build's test home: never in the
// temporary folder, which may be mounted noexec. Removed afterwards. Whether that user can reach
// it through the folders above is for the test to check.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::filesystem::path& program);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// A folder of its own for one test's fixture files, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes the text as it stands (line endings included) and returns the file's path.
    std::string Write(const std::string& name, const std::string& text) const;
    // The per-part configuration files that ship with the program, in Configuration/.
    void AddConfigurationFiles() const;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace torrin::test
