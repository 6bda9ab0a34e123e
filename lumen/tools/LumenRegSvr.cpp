// Registers or unregisters an in-process server by calling its own entry point:
//   lumen-regsvr [-u] path/to/liblumen.so

#include <dlfcn.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/Registry.h"
#include "runtime/Unknown.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: lumen-regsvr [-u] <server library>\n");
    return 2;
}

// A name on the command line is a file, never a name for the loader to look for along its search
// path; the store records the library's full path, and the tool names that path.
std::string libraryFile(const char* argument) {
    std::error_code error;
    if (const auto file = std::filesystem::canonical(argument, error); !error) return file;
    if (const auto file = std::filesystem::absolute(argument, error); !error) {
        return file.lexically_normal();
    }
    return std::filesystem::path(".") / argument;
}

// The server edits the store itself and can hand back only an HRESULT and errno: for a store
// failure, the store is looked at again here to say which store and why.
std::string storeCause(HRESULT hr, int failure) {
    if (hr != REGDB_E_READREGDB && hr != REGDB_E_WRITEREGDB) return {};
    std::string problem = registryEditProblem(failure);
    if (problem.empty()) {
        const auto location = registryLocation();
        problem = "registration store " + (location ? location->string() : std::string("?")) +
                  " could not be edited";
    }
    return ": " + problem;
}

}  // namespace

int main(int argc, char** argv) {
    const bool unregister = argc == 3 && std::strcmp(argv[1], "-u") == 0;
    if (argc != 2 && !unregister) return usage();
    const std::string path = libraryFile(argv[argc - 1]);
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    std::string problem;
    if (!registryLocation(&problem)) {
        std::fprintf(stderr, "lumen-regsvr: %s\n", problem.c_str());
        return 1;
    }
    // Past a file-size limit, the edit fails with its cause rather than ending the tool.
    std::signal(SIGXFSZ, SIG_IGN);

    void* server = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (server == nullptr) {
        std::fprintf(stderr, "lumen-regsvr: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return 1;
    }
    const auto call = reinterpret_cast<DllRegisterServerFunction>(::dlsym(server, entry));
    if (call == nullptr) {
        std::fprintf(stderr, "lumen-regsvr: %s has no entry point %s\n", path.c_str(), entry);
        ::dlclose(server);
        return 1;
    }
    errno = 0;
    const HRESULT hr = call();
    const int failure = errno;
    ::dlclose(server);
    if (FAILED(hr)) {
        std::fprintf(stderr, "lumen-regsvr: %s in %s failed: 0x%08X%s\n", entry, path.c_str(),
                     static_cast<unsigned>(hr), storeCause(hr, failure).c_str());
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entry, path.c_str());
    return 0;
}
