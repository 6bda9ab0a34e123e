/*
 * Keeps the library's process-wide state. A static LoadedModule attaches the shared block when the
 * library loads and detaches it at unload, and a lock count decides whether the library may
 * unload. The IExport type info is loaded on first demand, checked against the vtable layout and
 * then cached.
 */
#include "export/Module.h"

#include <mutex>

#include "export/ExportLayout.h"
#include "export/LumenGuids.h"
#include "runtime/TypeLibRegistration.h"

// Constant-initialised, so both are null before the module below attaches.
SharedExportData* Module::attachedBlock = nullptr;
std::atomic<ITypeInfo*> Module::loadedTypeInfo{nullptr};

namespace {

constexpr LCID kLibraryLocale = 0x409;

// Serialises the first load, so two callers cannot each load and store a type info.
std::mutex typeInfoLoading;

HRESULT loadTypeInfo(ITypeInfo*& info) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_LUMENLib, 1, 0, kLibraryLocale, &library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(IID_IExport, &info);
    library->Release();
    if (FAILED(hr)) return hr;
    // A type library whose slots differ from IExport's would let Invoke call the wrong method, so
    // it is refused.
    if (!namesIExportSlots(info)) {
        info->Release();
        info = nullptr;
        return TYPE_E_TYPEMISMATCH;
    }
    return S_OK;
}

class LoadedModule {
public:
    LoadedModule() { Module::attachedBlock = attachSharedExportData(); }

    ~LoadedModule() {
        // exchange clears the cache and yields the one reference it held.
        if (ITypeInfo* info = Module::loadedTypeInfo.exchange(nullptr)) info->Release();
        Module::attachedBlock = nullptr;
        detachSharedExportData();
    }

    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    std::atomic<long> locks{0};
};

LoadedModule loadedModule;

}  // namespace

namespace Module {

void lock() {
    ++loadedModule.locks;
}
void unlock() {
    --loadedModule.locks;
}
bool canUnloadNow() {
    return loadedModule.locks.load() == 0;
}

// Not kept when loading fails, so that registering the type library later is enough.
HRESULT loadExportTypeInfo(ITypeInfo*& typeInfo) {
    // Under the mutex, the relaxed load sees any earlier store made by this function.
    std::lock_guard guard(typeInfoLoading);
    typeInfo = loadedTypeInfo.load(std::memory_order_relaxed);
    if (typeInfo != nullptr) return S_OK;
    if (const HRESULT hr = loadTypeInfo(typeInfo); FAILED(hr)) return hr;
    // A release store, so a reader that loads the pointer with acquire sees a fully loaded type
    // info.
    loadedTypeInfo.store(typeInfo, std::memory_order_release);
    return S_OK;
}

}  // namespace Module
