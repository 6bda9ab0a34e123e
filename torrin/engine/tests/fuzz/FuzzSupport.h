#pragma once
// What the downloader's fuzz targets share: a property check that aborts (libFuzzer then keeps
// the input), the input as a file the parsers open, and a simulated part on an in-process line
// that checks every frame it hears.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "GlobalVariables.h"
#include "Link.h"
#include "SimulatedSerialPort.h"
#include "TestSupport.h"
#include "VantorPart.h"

namespace torrin::fuzz {

inline void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

// Removes the folder once this process has ended, however it ends: libFuzzer leaves by _Exit
// on a finding, a time-out, SIGINT or SIGTERM, past every destructor. A watcher in a session of
// its own (out of reach of the terminal's Ctrl-C) waits for the end of a pipe that only this
// process holds open; the kernel closes it at any end, kill -9 included.
inline void RemoveWhenThisProcessEnds(const std::filesystem::path& folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
    const char* const path = folder.c_str();
    if (::fork() == 0) {
        // Only calls that are safe in the child of a process with threads, up to the exec.
        ::setsid();
        ::dup2(ends[0], STDIN_FILENO);
        ::execl("/bin/sh", "sh", "-c", "read -r line; exec rm -rf -- \"$0\"", path, nullptr);
        ::_exit(127);
    }
    ::close(ends[0]);
}

// A folder of this process for the files it hands the parsers, in memory where the system has
// a memory file system: a disk would cost more than the parsing.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path memory = "/dev/shm";
        const auto base =
            std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
        std::string pattern = (base / "torrin-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        RemoveWhenThisProcessEnds(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Write(std::string_view name, std::string_view content) const {
        const auto file = (path_ / name).string();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        return file;
    }

private:
    std::filesystem::path path_;
};

// The bytes as a file of the given name, rewritten for every input.
inline std::string InputFile(std::string_view name, std::string_view content) {
    static const ScratchFolder folder;
    return folder.Write(name, content);
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A fresh part with blank flash, its port open as an action leaves it, every command welcome.
struct PartOnLine {
    explicit PartOnLine(sim::PartModel model) : part(std::move(model)) {
        g.PortHandle = port.Open(9600, 1);
    }

    sim::VantorPart part;
    sim::SimulatedSerialPort port{part};
    test::RecordingProgress progress;
    GlobalVariables g;
    Link link{g, port, progress};
};

}  // namespace torrin::fuzz
