// The registration store on any file: a store that cannot be read is never rewritten (an edit
// fails and leaves the file as it was); a store that can, rewritten by an edit that changes
// nothing, is written in its own form with its mode, reads the same and leaves no temporary
// file; each key's parent keys are keys.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/Registry.h"
#include "testing/FuzzCheck.h"

namespace {

// Removes the folder once this process has ended, however it ends: libFuzzer leaves by _Exit
// on a finding, a time-out, SIGINT or SIGTERM, past every destructor. A watcher in a session of
// its own (out of reach of the terminal's Ctrl-C) waits for the end of a pipe that only this
// process holds open; the kernel closes it at any end, kill -9 included.
void removeWhenThisProcessEnds(const std::filesystem::path& folder) {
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

// A folder of this process's own, in memory where the system has a memory file system: a disk
// would cost more than the parsing. Removed when the fuzzer ends, whichever way.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path memory = "/dev/shm";
        const auto base =
            std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
        std::string pattern = (base / "lumen-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        removeWhenThisProcessEnds(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The store of this process; LUMEN_REGISTRY points every reading and edit at it.
const std::filesystem::path& storePath() {
    static const ScratchFolder folder;
    static const std::filesystem::path path = [] {
        std::filesystem::path store = folder.path() / "registry";
        ::setenv("LUMEN_REGISTRY", store.c_str(), 1);
        return store;
    }();
    return path;
}

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void requireParentsAreKeys(const RegistryTree& tree) {
    for (const auto& key : tree.keys()) {
        const auto slash = key.rfind('\\');
        if (slash != std::string::npos && slash > 0) {
            fuzzRequire(tree.hasKey(key.substr(0, slash)), "a key's parent is a key");
        }
    }
}

const auto changeNothing = [](RegistryTree&) {};

// A mode other than the one a new file gets, so that a rewrite is seen to keep it.
constexpr auto kStoreMode = std::filesystem::perms::owner_read |
                            std::filesystem::perms::owner_write |
                            std::filesystem::perms::group_read;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& store = storePath();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(store, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::permissions(store, kStoreMode);

    RegistryTree read;
    if (FAILED(readRegistry(read))) {
        fuzzRequire(FAILED(updateRegistry(changeNothing)), "an unreadable store refuses edits");
        fuzzRequire(contentOf(store) == text, "an unreadable store is left as it was");
        return 0;
    }
    requireParentsAreKeys(read);
    fuzzRequire(SUCCEEDED(updateRegistry(changeNothing)), "a readable store takes an edit");
    fuzzRequire(contentOf(store) == read.serialize(), "a rewritten store is in its own form");
    fuzzRequire(std::filesystem::status(store).permissions() == kStoreMode,
                "a rewritten store keeps its mode");
    fuzzRequire(!std::filesystem::exists(store.string() + ".new"), "no temporary file is left");
    RegistryTree again;
    fuzzRequire(SUCCEEDED(readRegistry(again)), "a rewritten store reads");
    fuzzRequire(again.keys() == read.keys() && again.serialize() == read.serialize(),
                "a store read and written back reads the same");
    return 0;
}
