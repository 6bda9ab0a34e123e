/*
 * Implements Export as a COM object that can stand alone or be aggregated. create allocates it,
 * and its inner OwnUnknown holds the reference count and answers queries, while the public
 * IUnknown methods forward to whichever IUnknown controls the object. IDispatch calls go to the
 * ITypeInfo that Module caches, which calls back into the accessors through the IExport vtable.
 * Every accessor reads or writes one slot of the shared block that Module attaches, so all objects
 * see the same values, and each live object holds a module lock from construction to destruction.
 */
#include "export/Export.h"

#include <new>

#include "export/EmptyConnectionPointEnumerator.h"
#include "export/Module.h"

HRESULT Export::create(IUnknown* outer, REFIID riid, void** ppvObject) {
    auto* object = new (std::nothrow) Export(outer);
    if (object == nullptr) return E_OUTOFMEMORY;
    // Hold a reference across the query so a failed query destroys the object.
    object->own_.AddRef();
    // The count is 1 at this point. A successful query adds one, and the Release below brings it
    // back to 1, the reference the caller now holds.
    const HRESULT hr = object->own_.QueryInterface(riid, ppvObject);
    object->own_.Release();
    return hr;
}

// own_ is declared before controlling_, so &own_ already names a constructed member when
// controlling_ takes it. Without an outer object, the object controls itself.
Export::Export(IUnknown* outer) : own_(*this), controlling_(outer != nullptr ? outer : &own_) {
    // Matched by the unlock in the destructor, so canUnloadNow stays false while any object lives.
    Module::lock();
}

Export::~Export() {
    Module::unlock();
}

HRESULT Export::OwnUnknown::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) return E_POINTER;
    IUnknown* found = nullptr;
    if (riid == IID_IUnknown) {
        // IID_IUnknown yields the inner IUnknown, not the delegating one, which is what an
        // aggregating outer object must hold.
        found = this;
    } else if (riid == IID_IExport || riid == IID_IDispatch) {
        // One vtable serves both IExport and IDispatch, because IExport derives from IDispatch.
        found = static_cast<IExport*>(&object_);
    } else if (riid == IID_IConnectionPointContainer) {
        found = static_cast<IConnectionPointContainer*>(&object_);
    }
    *ppvObject = found;
    if (found == nullptr) return E_NOINTERFACE;
    // For the IExport and container pointers, this AddRef goes through controlling_, so an
    // aggregated object counts the reference on its outer object.
    found->AddRef();
    return S_OK;
}

ULONG Export::OwnUnknown::AddRef() {
    return ++refCount_;
}

ULONG Export::OwnUnknown::Release() {
    const ULONG count = --refCount_;
    // Deleting the whole Export also destroys this member. count is a local copy, so returning it
    // afterwards reads no freed memory.
    if (count == 0) delete &object_;
    return count;
}

HRESULT Export::QueryInterface(REFIID riid, void** ppvObject) {
    // Forwarded to the controlling IUnknown, which is the object's own_ when it is not aggregated.
    return controlling_->QueryInterface(riid, ppvObject);
}

ULONG Export::AddRef() {
    return controlling_->AddRef();
}

ULONG Export::Release() {
    return controlling_->Release();
}

HRESULT Export::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

HRESULT Export::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo == nullptr) return E_POINTER;
    *ppTInfo = nullptr;
    // Index 0 is the only type info that GetTypeInfoCount reports.
    if (iTInfo != 0) return DISP_E_BADINDEX;
    ITypeInfo* typeInfo = nullptr;
    if (const HRESULT hr = Module::exportTypeInfo(typeInfo); FAILED(hr)) return hr;
    // The caller receives a reference of its own, while the cached one stays with Module.
    typeInfo->AddRef();
    *ppTInfo = typeInfo;
    return S_OK;
}

HRESULT Export::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                              DISPID* rgDispId) {
    // IDispatch requires IID_NULL here, and any other interface id is refused before the type info
    // is loaded.
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* typeInfo = nullptr;
    if (const HRESULT hr = Module::exportTypeInfo(typeInfo); FAILED(hr)) return hr;
    return typeInfo->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

HRESULT Export::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                       VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* typeInfo = nullptr;
    if (const HRESULT hr = Module::exportTypeInfo(typeInfo); FAILED(hr)) return hr;
    // The type info calls through IExport's vtable at the slot it names, so the IExport pointer is
    // passed rather than the container's. For example, member 8 with DISPATCH_PROPERTYGET reaches
    // get_X_AxisSensorValue3 at slot 21.
    return typeInfo->Invoke(static_cast<IExport*>(this), dispIdMember, wFlags, pDispParams,
                            pVarResult, pExcepInfo, puArgErr);
}

HRESULT Export::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    if (ppEnum == nullptr) return E_POINTER;
    return EmptyConnectionPointEnumerator::create(ppEnum);
}

HRESULT Export::FindConnectionPoint(REFIID, IConnectionPoint** ppCP) {
    if (ppCP == nullptr) return E_POINTER;
    *ppCP = nullptr;
    // Every interface id gets no connection, in line with the empty enumeration above.
    return CONNECT_E_NOCONNECTION;
}

// Each accessor is its own load or store of the slot: no call between the caller and the block.
// A get with no place to store the value answers E_POINTER rather than writing through null.
inline HRESULT Export::get(ExportSlot slot, LONG* pVal) {
    if (pVal == nullptr) return E_POINTER;
    *pVal = loadExportSlot(*Module::sharedData(), slot);
    return S_OK;
}

inline HRESULT Export::put(ExportSlot slot, LONG newVal) {
    // Module::sharedData() is dereferenced directly here. DllGetClassObject hands out the class
    // factory only when it is non-null.
    storeExportSlot(*Module::sharedData(), slot, newVal);
    return S_OK;
}

// clang-format off
HRESULT Export::get_X_AxisStatus(LONG* pVal) { return get(ExportSlot::X_AxisStatus, pVal); }
HRESULT Export::put_X_AxisStatus(LONG newVal) { return put(ExportSlot::X_AxisStatus, newVal); }
HRESULT Export::get_Y_AxisStatus(LONG* pVal) { return get(ExportSlot::Y_AxisStatus, pVal); }
HRESULT Export::put_Y_AxisStatus(LONG newVal) { return put(ExportSlot::Y_AxisStatus, newVal); }
HRESULT Export::get_HighLimitThresholdStatusRegister(LONG* pVal) { return get(ExportSlot::HighLimitThresholdStatusRegister, pVal); }
HRESULT Export::put_HighLimitThresholdStatusRegister(LONG newVal) { return put(ExportSlot::HighLimitThresholdStatusRegister, newVal); }
HRESULT Export::get_NewUpdate(LONG* pVal) { return get(ExportSlot::NewUpdate, pVal); }
HRESULT Export::put_NewUpdate(LONG newVal) { return put(ExportSlot::NewUpdate, newVal); }
HRESULT Export::get_X_AxisSensorValue0(LONG* pVal) { return get(ExportSlot::X_AxisSensorValue0, pVal); }
HRESULT Export::put_X_AxisSensorValue0(LONG newVal) { return put(ExportSlot::X_AxisSensorValue0, newVal); }
HRESULT Export::get_X_AxisSensorValue1(LONG* pVal) { return get(ExportSlot::X_AxisSensorValue1, pVal); }
HRESULT Export::put_X_AxisSensorValue1(LONG newVal) { return put(ExportSlot::X_AxisSensorValue1, newVal); }
HRESULT Export::get_X_AxisSensorValue2(LONG* pVal) { return get(ExportSlot::X_AxisSensorValue2, pVal); }
HRESULT Export::put_X_AxisSensorValue2(LONG newVal) { return put(ExportSlot::X_AxisSensorValue2, newVal); }
// This is member id 8 in the type library, the pair that the benchmark measures both by vtable and
// through Invoke.
HRESULT Export::get_X_AxisSensorValue3(LONG* pVal) { return get(ExportSlot::X_AxisSensorValue3, pVal); }
HRESULT Export::put_X_AxisSensorValue3(LONG newVal) { return put(ExportSlot::X_AxisSensorValue3, newVal); }
HRESULT Export::get_X_AxisSensorValue4(LONG* pVal) { return get(ExportSlot::X_AxisSensorValue4, pVal); }
HRESULT Export::put_X_AxisSensorValue4(LONG newVal) { return put(ExportSlot::X_AxisSensorValue4, newVal); }
HRESULT Export::get_Y_AxisSensorValue0(LONG* pVal) { return get(ExportSlot::Y_AxisSensorValue0, pVal); }
HRESULT Export::put_Y_AxisSensorValue0(LONG newVal) { return put(ExportSlot::Y_AxisSensorValue0, newVal); }
HRESULT Export::get_Y_AxisSensorValue1(LONG* pVal) { return get(ExportSlot::Y_AxisSensorValue1, pVal); }
HRESULT Export::put_Y_AxisSensorValue1(LONG newVal) { return put(ExportSlot::Y_AxisSensorValue1, newVal); }
HRESULT Export::get_Y_AxisSensorValue2(LONG* pVal) { return get(ExportSlot::Y_AxisSensorValue2, pVal); }
HRESULT Export::put_Y_AxisSensorValue2(LONG newVal) { return put(ExportSlot::Y_AxisSensorValue2, newVal); }
HRESULT Export::get_Y_AxisSensorValue3(LONG* pVal) { return get(ExportSlot::Y_AxisSensorValue3, pVal); }
HRESULT Export::put_Y_AxisSensorValue3(LONG newVal) { return put(ExportSlot::Y_AxisSensorValue3, newVal); }
HRESULT Export::get_Y_AxisSensorValue4(LONG* pVal) { return get(ExportSlot::Y_AxisSensorValue4, pVal); }
HRESULT Export::put_Y_AxisSensorValue4(LONG newVal) { return put(ExportSlot::Y_AxisSensorValue4, newVal); }
HRESULT Export::get_Y_AxisSensorValue5(LONG* pVal) { return get(ExportSlot::Y_AxisSensorValue5, pVal); }
HRESULT Export::put_Y_AxisSensorValue5(LONG newVal) { return put(ExportSlot::Y_AxisSensorValue5, newVal); }
HRESULT Export::get_Y_AxisSensorValue6(LONG* pVal) { return get(ExportSlot::Y_AxisSensorValue6, pVal); }
HRESULT Export::put_Y_AxisSensorValue6(LONG newVal) { return put(ExportSlot::Y_AxisSensorValue6, newVal); }
// clang-format on
