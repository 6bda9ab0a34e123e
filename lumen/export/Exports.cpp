// The library's four entry points, the only symbols it exports.

#include <filesystem>

#include "export/ExportClassFactory.h"
#include "export/LumenGuids.h"
#include "export/Module.h"
#include "export/Registration.h"
#include "runtime/TypeLibRegistration.h"

#define LUMEN_EXPORT extern "C" __attribute__((visibility("default")))

LUMEN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_Export) return CLASS_E_CLASSNOTAVAILABLE;
    // Without the shared block there is nothing for an object to read or write.
    if (Module::sharedData() == nullptr) return E_FAIL;
    return ExportClassFactory::instance().QueryInterface(riid, ppv);
}

LUMEN_EXPORT HRESULT DllCanUnloadNow() {
    return Module::canUnloadNow() ? S_OK : S_FALSE;
}

// Everything that can fail before the store is touched is done first; the class and its type
// library then go into the store in one edit, so a failure leaves no half registration.
LUMEN_EXPORT HRESULT DllRegisterServer() {
    const std::string path = modulePath();
    if (path.empty()) return E_UNEXPECTED;
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLib(path.c_str(), &library);
    if (FAILED(hr)) return hr;
    const std::string helpDir = std::filesystem::path(path).parent_path().string();
    TypeLibKeys typeLibKeys;
    hr = gatherTypeLibKeys(library, path.c_str(), helpDir.c_str(), typeLibKeys);
    library->Release();
    if (FAILED(hr)) return hr;
    return updateRegistry([&](RegistryTree& tree) {
        writeExportClass(tree, path);
        writeTypeLibKeys(tree, typeLibKeys);
    });
}

LUMEN_EXPORT HRESULT DllUnregisterServer() {
    return updateRegistry([](RegistryTree& tree) {
        removeExportClass(tree);
        removeTypeLibKeys(tree, LIBID_LUMENLib, 1, 0);
    });
}
