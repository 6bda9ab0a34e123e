// A client that forks without exec, for the tests of a forked child's hold on the block:
//   lumen_forking_client <parent|child> <exit|unload|kill> [full]
//   lumen_forking_client exec
// The parent creates an Export object, puts X_AxisSensorValue0=1111 and forks; the child puts
// 4242, and the parent prints "ready". The first line on standard input makes the process named
// first leave: by exit() with its object alive, by releasing the object and unloading the
// library, or by SIGKILL. The other then prints "first left", and leaves the same way at the
// next line (by exit() after a kill); after an unload it prints "second left" and stays until
// its input ends. A process that unloaded stays until the other has ended. With "full", no
// descriptor is free while the process forks.
// With "exec" the child execs sleep(1) instead; the parent prints "ready" once the child has
// exec'd, unloads at the first line and prints "left", and ends the child at end of input.

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "export/IExport.h"
#include "runtime/Activation.h"

namespace {

// Reads standard input up to a newline, byte by byte, so that no process takes the other's line
// into a buffer of its own. False at end of input.
bool readLine() {
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        if (c == '\n') return true;
    }
    return false;
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A byte from the other process, or 0 once it has ended.
char hear(int peer) {
    char c = 0;
    return ::read(peer, &c, 1) == 1 ? c : 0;
}

void unload(IExport* object) {
    object->Release();
    CoFreeUnusedLibraries();
}

// Every free descriptor, taken under a soft limit lowered to keep them few.
std::vector<int> takeFreeDescriptors() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur > 64) limit.rlim_cur = 64;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> taken;
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) taken.push_back(fd);
    return taken;
}

void giveBack(const std::vector<int>& descriptors) {
    for (const int fd : descriptors) ::close(fd);
}

int execCase(IExport* object) {
    int link[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(link[1]);
    hear(link[0]);  // ends when the child's end closes on exec
    say("ready");
    readLine();
    unload(object);
    say("left");
    while (readLine()) {
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool execs = argc == 2 && std::strcmp(argv[1], "exec") == 0;
    const bool full = argc == 4 && std::strcmp(argv[3], "full") == 0;
    if (argc != 3 && !execs && !full) return 2;
    IExport* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Export, nullptr, CLSCTX_INPROC_SERVER, IID_IExport,
                                reinterpret_cast<void**>(&object)))) {
        say("cannot create Export");
        return 1;
    }
    object->put_X_AxisSensorValue0(1111);
    std::fflush(nullptr);
    if (execs) return execCase(object);

    const bool parentFirst = std::strcmp(argv[1], "parent") == 0;
    const bool byKill = std::strcmp(argv[2], "kill") == 0;
    const bool byExit = byKill || std::strcmp(argv[2], "exit") == 0;
    int link[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) return 1;
    const std::vector<int> taken = full ? takeFreeDescriptors() : std::vector<int>();
    const pid_t child = ::fork();
    giveBack(taken);
    if (child < 0) return 1;
    const bool isParent = child != 0;
    const int peer = link[isParent ? 0 : 1];
    ::close(link[isParent ? 1 : 0]);
    if (isParent) {
        hear(peer);
        say("ready");
    } else {
        object->put_X_AxisSensorValue0(4242);
        ::write(peer, "p", 1);
    }

    const bool first = isParent == parentFirst;
    if (!first) {
        hear(peer);
        say("first left");
    }
    readLine();
    if (byKill && first) ::raise(SIGKILL);
    if (byExit) std::exit(0);  // the library's finalisers run with the object still alive
    unload(object);
    if (first) {
        ::write(peer, "l", 1);
        hear(peer);
    } else {
        say("second left");
        while (readLine()) {
        }
    }
    return 0;
}
