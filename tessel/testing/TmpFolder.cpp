#include "TmpFolder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tessel::testing {

namespace {

// Starts a watcher that removes the folder whose path it is sent once this process has ended,
// however it ends: the kernel closes the watcher's line to this process at any end, kill -9
// included. The watcher sits in a session of its own, out of reach of the terminal's Ctrl-C,
// and is a child of init, out of reach of CTest ending a timed-out test with its children.
// Returns this process's end of the line, or -1 with errno set.
int StartWatcher() {
    int line[2];
    int ready[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) return -1;
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(line[0]);
        ::close(line[1]);
        errno = error;
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe in the child of a process with threads, up to the exec.
        ::setsid();
        const pid_t watcher = ::fork();
        if (watcher != 0) ::_exit(watcher > 0 ? 0 : 1);
        ::dup2(line[1], STDIN_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(nowhere, STDERR_FILENO);
        const char started = 1;
        if (::write(ready[1], &started, 1) != 1) ::_exit(1);
        // The folder's path, then the end of the line. Folders a test closed are opened again
        // for an ordinary user; root removes them as they are, and follows no link that the
        // user nobody, who owns the folder, may have put in its place.
        ::execl("/bin/sh", "sh", "-c",
                "IFS= read -r folder && read -r end; [ -n \"$folder\" ] || exit; "
                "[ \"$(id -u)\" = 0 ] || chmod -R u+rwX -- \"$folder\"; "
                "exec rm -rf -- \"$folder\"",
                nullptr);
        ::_exit(127);
    }
    const int error = errno;
    ::close(line[1]);
    ::close(ready[1]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    // The watcher says it runs; the pipe ends without a word where it could not start.
    char started = 0;
    const bool running = ::read(ready[0], &started, 1) == 1;
    ::close(ready[0]);
    if (running) return line[0];
    ::close(line[0]);
    errno = child > 0 ? ECHILD : error;
    return -1;
}

}  // namespace

std::filesystem::path MakeTmpFolder(const std::string& prefix) {
    // The watcher first: a folder is made only once its removal is assured.
    const int watcher = StartWatcher();
    if (watcher < 0) return {};
    std::string name = "/tmp/" + prefix + "XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return {};
    const std::string told = name + "\n";
    if (::send(watcher, told.data(), told.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(told.size())) {
        const int error = errno;
        ::rmdir(name.c_str());
        errno = error;
        return {};
    }
    return name;
}

}  // namespace tessel::testing
