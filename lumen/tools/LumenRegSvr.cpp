// Registers or unregisters an in-process server by calling its own entry point:
//   lumen-regsvr [-u] path/to/liblumen.so

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/Registry.h"
#include "runtime/Unknown.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: lumen-regsvr [-u] <server library>\n");
    return 2;
}

// The server edits the store itself and can hand back only an HRESULT: for a store failure, the
// store is looked at again here to say which store and why.
std::string storeCause(HRESULT hr) {
    if (hr != REGDB_E_READREGDB && hr != REGDB_E_WRITEREGDB) return {};
    std::string problem = registryEditProblem();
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
    const char* path = argv[argc - 1];
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    std::string problem;
    if (!registryLocation(&problem)) {
        std::fprintf(stderr, "lumen-regsvr: %s\n", problem.c_str());
        return 1;
    }

    void* server = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (server == nullptr) {
        std::fprintf(stderr, "lumen-regsvr: cannot load %s: %s\n", path, ::dlerror());
        return 1;
    }
    const auto call = reinterpret_cast<DllRegisterServerFunction>(::dlsym(server, entry));
    if (call == nullptr) {
        std::fprintf(stderr, "lumen-regsvr: %s has no entry point %s\n", path, entry);
        ::dlclose(server);
        return 1;
    }
    const HRESULT hr = call();
    ::dlclose(server);
    if (FAILED(hr)) {
        std::fprintf(stderr, "lumen-regsvr: %s in %s failed: 0x%08X%s\n", entry, path,
                     static_cast<unsigned>(hr), storeCause(hr).c_str());
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entry, path);
    return 0;
}
