#include "export/Module.h"

#include <mutex>

#include "export/LumenGuids.h"
#include "runtime/TypeLibRegistration.h"

namespace {

constexpr LCID kLibraryLocale = 0x409;

class LoadedModule {
public:
    LoadedModule() : data_(attachSharedExportData()) {}

    ~LoadedModule() {
        if (typeInfo_ != nullptr) typeInfo_->Release();
        detachSharedExportData();
    }

    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    SharedExportData* data() const { return data_; }

    std::atomic<long> locks{0};

    HRESULT typeInfo(ITypeInfo** ppTInfo) {
        std::lock_guard guard(typeInfoMutex_);
        if (typeInfo_ == nullptr) {
            if (const HRESULT hr = loadTypeInfo(); FAILED(hr)) return hr;
        }
        typeInfo_->AddRef();
        *ppTInfo = typeInfo_;
        return S_OK;
    }

private:
    HRESULT loadTypeInfo() {
        ITypeLib* library = nullptr;
        HRESULT hr = LoadRegTypeLib(LIBID_LUMENLib, 1, 0, kLibraryLocale, &library);
        if (FAILED(hr)) return hr;
        hr = library->GetTypeInfoOfGuid(IID_IExport, &typeInfo_);
        library->Release();
        return hr;
    }

    SharedExportData* data_;
    std::mutex typeInfoMutex_;
    ITypeInfo* typeInfo_ = nullptr;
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
SharedExportData* sharedData() {
    return loadedModule.data();
}

HRESULT exportTypeInfo(ITypeInfo** ppTInfo) {
    if (ppTInfo == nullptr) return E_POINTER;
    *ppTInfo = nullptr;
    return loadedModule.typeInfo(ppTInfo);
}

}  // namespace Module
