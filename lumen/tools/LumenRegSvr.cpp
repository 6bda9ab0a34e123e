// Registers or unregisters an in-process server by calling its own entry point:
//   lumen-regsvr [-u] path/to/liblumen.so
// A success line that cannot be written (a full disk, a closed standard output) fails the tool,
// with a message on standard error.

#include <dlfcn.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ToolOutput.h"
#include "runtime/ElfSection.h"
#include "runtime/Registry.h"
#include "runtime/StoreFile.h"
#include "runtime/Unknown.h"

namespace {

ToolOutput output("lumen-regsvr");

int usage() {
    output.printError("usage: lumen-regsvr [-u] <server library>");
    return output.finish(2);
}

int fail(const std::string& what) {
    output.printError("lumen-regsvr: " + what);
    return output.finish(1);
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
    const bool registerOne = argc == 2 && std::strcmp(argv[1], "-u") != 0;
    if (!unregister && !registerOne) return usage();
    const std::string path = libraryFile(argv[argc - 1]);
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    std::string problem;
    if (!registryLocation(&problem)) return fail(problem);
    // Past a file-size limit, the edit fails with its cause rather than ending the tool.
    std::signal(SIGXFSZ, SIG_IGN);

    void* server = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (server == nullptr) {
        return fail("cannot load " + path + ": " + ::dlerror() + otherMachineNote(path));
    }
    const auto call = reinterpret_cast<DllRegisterServerFunction>(::dlsym(server, entry));
    if (call == nullptr) {
        ::dlclose(server);
        return fail(path + " has no entry point " + entry);
    }
    errno = 0;
    const HRESULT hr = call();
    const int failure = errno;
    ::dlclose(server);
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        return fail(std::string(entry) + " in " + path + " failed: " + code +
                    storeCause(hr, failure));
    }
    output.print(std::string(entry) + " in " + path + " succeeded.");
    return output.finish(0);
}
