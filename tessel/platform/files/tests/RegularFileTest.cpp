// Every opening of a user's file, by the save, the growing file and the load, takes a plain file
// only: a path that names a named pipe, a socket, a device or a folder is refused at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FileLoad.h"
#include "FileSave.h"
#include "LineFile.h"
#include "NamedPipe.h"
#include "UserFilesFixture.h"

namespace tessel::platform {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Paths that name no plain file. Each is refused at once by the save, the growing file and
// the load alike: nothing waits for a pipe's other end, nothing is written.
struct NoPlainFile {
    const char* what;
    std::function<fs::path(const fs::path& folder)> prepare;
};

fs::path Socket(const fs::path& file) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", file.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    return file;
}

TEST_F(UserFilesTest, APathThatNamesNoPlainFileIsRefusedAtOnce) {
    std::optional<tessel::testing::NamedPipe> pipe;
    const std::vector<NoPlainFile> cases{
        {"a named pipe",
         [&](const fs::path& d) {
             pipe.emplace(d / "named pipe.txt");
             return d / "named pipe.txt";
         }},
        {"a link to a named pipe",
         [&](const fs::path& d) {
             pipe.emplace(d / "pipe");
             fs::create_symlink("pipe", d / "link.txt");
             return d / "link.txt";
         }},
        {"a socket", [](const fs::path& d) { return Socket(d / "socket.txt"); }},
        {"a device", [](const fs::path&) { return fs::path("/dev/null"); }},
        {"a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "folder.txt");
             return d / "folder.txt";
         }},
    };
    for (const NoPlainFile& c : cases) {
        const fs::path folder = folder_ / std::to_string(&c - cases.data());
        fs::create_directory(folder);
        const fs::path named = c.prepare(folder);
        if (pipe && !pipe->Failure().empty()) GTEST_SKIP() << pipe->Failure();
        const fs::file_type type = fs::status(named).type();
        const std::vector<std::string> before = Entries(folder);

        EXPECT_FALSE(SaveFile(named.string(), "new")) << c.what;
        LineFile grown;
        EXPECT_FALSE(grown.Open(named.string())) << c.what;
        EXPECT_FALSE(grown.Append("new\r\n")) << c.what;
        const FileLoad loaded(named.string(), kLargestLoad);
        EXPECT_FALSE(loaded.IsOpen()) << c.what;

        EXPECT_EQ(fs::status(named).type(), type) << c.what;
        EXPECT_EQ(Entries(folder), before) << c.what;
        if (pipe) {
            EXPECT_FALSE(pipe->Waited()) << c.what << ": waited for the other end";
            const int reader = ::open(pipe->Path().c_str(), O_RDONLY | O_NONBLOCK);
            char byte = 0;
            EXPECT_EQ(::read(reader, &byte, 1), 0) << c.what << ": wrote into the pipe";
            ::close(reader);
            pipe.reset();
        }
    }
}

}  // namespace
}  // namespace tessel::platform
