/*
 * Binds the board's USB library lazily with dlopen and dlsym and keeps one process-wide binding
 * state that every function here reads or resets. Functions() loads on its first call and caches
 * the table, and a failed load leaves the table empty so that a later call tries again.
 * UseFunctions and UseLibraryPath reset the state before they install a table or a path. Forget
 * clears the table, handle and error but does not close the library.
 */
#include "UsbLibrary.h"

#include <dlfcn.h>

#include <optional>

#include "Platform.h"

namespace tessel::platform::UsbLibrary {

namespace {

// The handle and table are stored only after a load that bound all four functions; error holds the
// reason for the latest failed load.
struct Binding {
    std::optional<UsbFunctions> functions;
    std::string error;
    std::string pathOverride;
    void* handle = nullptr;
};

// A function-local static, so the state is built at its first use.
Binding& binding() {
    static Binding state;
    return state;
}

template <typename Fn>
bool bind(void* handle, const char* name, Fn& slot, std::string& error) {
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    // The error.empty() check keeps only the first missing name in the message.
    if (slot == nullptr && error.empty()) error = LibraryPath() + " does not export " + name;
    return slot != nullptr;
}

bool load(Binding& state) {
    const std::string path = LibraryPath();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        state.error = "Cannot load the USB library " + path + ": " + (reason ? reason : "");
        return false;
    }
    UsbFunctions table;
    std::string error;
    // The && chain stops at the first function the library lacks and leaves the later slots null.
    const bool complete = bind(handle, "Search_For_Boards", table.Search_For_Boards, error) &&
                          bind(handle, "Connect", table.Connect, error) &&
                          bind(handle, "Download_Firmware", table.Download_Firmware, error) &&
                          bind(handle, "Vendor_Request", table.Vendor_Request, error);
    if (!complete) {
        state.error = error;
        return false;
    }
    state.handle = handle;
    state.functions = table;
    state.error.clear();
    return true;
}

}  // namespace

const UsbFunctions* Functions() {
    Binding& state = binding();
    // A table installed by UseFunctions counts as loaded, so no library is opened then.
    if (!state.functions && !load(state)) return nullptr;
    return &*state.functions;
}

const std::string& LoadError() {
    return binding().error;
}

void* Symbol(const char* name) {
    void* handle = binding().handle;
    return handle == nullptr ? nullptr : dlsym(handle, name);
}

std::string LibraryPath() {
    const std::string& chosen = binding().pathOverride;
    if (!chosen.empty()) return chosen;
    return ProgramFolder() + "/" + kSubfolder + "/" + kFileName;
}

void UseFunctions(const UsbFunctions& functions) {
    Forget();
    binding().functions = functions;
}

void UseLibraryPath(const std::string& path) {
    Forget();
    binding().pathOverride = path;
}

void Forget() {
    Binding& state = binding();
    state.functions.reset();
    state.handle = nullptr;
    state.error.clear();
}

}  // namespace tessel::platform::UsbLibrary
