/*
 * Resolves a class id to the shared-library path stored under CLSID\{clsid}\InprocServer32 in the
 * registry store. It loads that library with dlopen and asks its DllGetClassObject export for the
 * requested interface. Loaded handles are kept in a process-wide map keyed by path and guarded by
 * one mutex, so repeated activations reuse one handle, and CoFreeUnusedLibraries can later close
 * those whose DllCanUnloadNow answers S_OK. CoCreateInstance goes through CoGetClassObject for
 * IClassFactory and releases the factory after one CreateInstance. serverLoadProblem repeats the
 * load outside the map to put into words why it fails.
 */
#include "runtime/Activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "runtime/ElfSection.h"
#include "runtime/Registry.h"

namespace {

// Guards every lookup and change of loadedServers, both in loadServer and in
// CoFreeUnusedLibraries.
std::mutex loadedServersMutex;
std::map<std::string, void*> loadedServers;

HRESULT serverPath(REFCLSID rclsid, std::string& path) {
    RegistryTree tree;
    if (const HRESULT hr = readRegistry(tree); FAILED(hr)) return hr;
    const auto registered = tree.value("CLSID\\" + guidToString(rclsid) + "\\InprocServer32");
    // An absent value and an empty path both count as an unregistered class.
    if (!registered || registered->empty()) return REGDB_E_CLASSNOTREG;
    path = *registered;
    return S_OK;
}

void* loadServer(const std::string& path) {
    std::lock_guard lock(loadedServersMutex);
    auto found = loadedServers.find(path);
    // A cached handle is returned without calling dlopen again, so each path is opened once
    // however many activations use it.
    if (found != loadedServers.end()) return found->second;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Failed loads are not cached, so a later call tries the file again.
    if (handle != nullptr) loadedServers.emplace(path, handle);
    return handle;
}

}  // namespace

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
    if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
    RegistryTree tree;
    if (const HRESULT hr = readRegistry(tree); FAILED(hr)) return hr;
    const auto text = tree.value(std::string(progId) + "\\CLSID");
    const auto guid = text ? guidFromString(*text) : std::nullopt;
    if (!guid) return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Only in-process servers exist here, so a context without that bit finds no class at all.
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    std::string path;
    if (const HRESULT hr = serverPath(rclsid, path); FAILED(hr)) return hr;
    void* server = loadServer(path);
    if (server == nullptr) return CO_E_DLLNOTFOUND;
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(::dlsym(server, "DllGetClassObject"));
    if (getClassObject == nullptr) return CO_E_ERRORINDLL;
    return getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    const HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                        reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    // The factory reference from CoGetClassObject is owned here and released after the single
    // CreateInstance, whatever that returns.
    const HRESULT created = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return created;
}

void CoFreeUnusedLibraries() {
    std::lock_guard lock(loadedServersMutex);
    std::erase_if(loadedServers, [](const auto& server) {
        const auto canUnloadNow =
            reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(server.second, "DllCanUnloadNow"));
        // A server without the export, or answering anything but S_OK (S_FALSE included), stays
        // loaded and stays in the map.
        if (canUnloadNow == nullptr || canUnloadNow() != S_OK) return false;
        ::dlclose(server.second);
        return true;
    });
}

std::string serverLoadProblem(REFCLSID rclsid) {
    std::string path;
    // An unreadable store or an unregistered class gives an empty answer, the same as when nothing
    // keeps the server from loading.
    if (FAILED(serverPath(rclsid, path))) return {};
    // Opened apart from loadedServers and closed again before returning, so the diagnosis leaves
    // no entry in the map.
    void* server = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (server == nullptr) {
        const char* reason = ::dlerror();
        return "server " + path + " cannot be loaded: " + (reason != nullptr ? reason : "?") +
               otherMachineNote(path);
    }
    const bool hasEntry = ::dlsym(server, "DllGetClassObject") != nullptr;
    ::dlclose(server);
    return hasEntry ? std::string() : "server " + path + " has no entry point DllGetClassObject";
}
