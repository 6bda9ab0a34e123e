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

LUMEN_EXPORT HRESULT DllRegisterServer() {
    const std::string path = modulePath();
    if (path.empty()) return E_UNEXPECTED;
    if (const HRESULT hr = registerExportClass(path); FAILED(hr)) return hr;
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLib(path.c_str(), &library);
    if (FAILED(hr)) return hr;
    const std::string helpDir = std::filesystem::path(path).parent_path().string();
    hr = RegisterTypeLib(library, path.c_str(), helpDir.c_str());
    library->Release();
    return hr;
}

LUMEN_EXPORT HRESULT DllUnregisterServer() {
    if (const HRESULT hr = unregisterExportClass(); FAILED(hr)) return hr;
    return UnRegisterTypeLib(LIBID_LUMENLib, 1, 0, 0x409);
}
