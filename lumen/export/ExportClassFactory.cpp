/*
 * Implements the single class object for Export. CreateInstance builds objects through
 * Export::create, and LockServer adds to the same module lock count that live objects hold.
 */
#include "export/ExportClassFactory.h"

#include "export/Export.h"
#include "export/Module.h"

ExportClassFactory& ExportClassFactory::instance() {
    static ExportClassFactory factory;
    return factory;
}

HRESULT ExportClassFactory::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    *ppvObject = static_cast<IClassFactory*>(this);
    // No AddRef is needed, because this object's AddRef does no counting and the object is never
    // deleted.
    return S_OK;
}

HRESULT ExportClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    // An aggregating outer object must hold the inner object's own IUnknown and nothing else.
    if (pUnkOuter != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    return Export::create(pUnkOuter, riid, ppvObject);
}

// Each lock must be matched by an unlock, or canUnloadNow never returns true.
HRESULT ExportClassFactory::LockServer(BOOL fLock) {
    if (fLock) {
        Module::lock();
    } else {
        Module::unlock();
    }
    return S_OK;
}
