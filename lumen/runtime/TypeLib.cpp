/*
 * Serves ITypeLib and ITypeInfo objects over one parsed TypeLibraryData. createTypeLib moves the
 * data into a TypeLibObject whose first reference goes to the caller. Each GetTypeInfo call makes
 * a new TypeInfoObject that refers to its type by index, holds a reference on the library and
 * drops it when it dies, so the data outlives every type info handed out. Type and function
 * descriptions are allocated on each call and freed by the matching Release call. The library's
 * attributes point into the library itself. Invoke is passed to a DispatchTable built from the
 * type's data.
 */
#include "runtime/TypeLib.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <new>

#include "runtime/DispatchTable.h"

namespace {

// Lowers each byte as unsigned char and matches only when both names end together: "Count" matches
// "count", but "Count" against "Counts" fails because b[5] is not the terminator.
bool sameNameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

// Any out pointer may be null and is then skipped; the help context is always 0 and the help file
// always null.
void fillDocumentation(const std::string& name, const std::string& doc, BSTR* pName, BSTR* pDoc,
                       DWORD* pHelpContext, BSTR* pHelpFile) {
    if (pName != nullptr) *pName = SysAllocString(name.c_str());
    if (pDoc != nullptr) *pDoc = SysAllocString(doc.c_str());
    if (pHelpContext != nullptr) *pHelpContext = 0;
    if (pHelpFile != nullptr) *pHelpFile = nullptr;
}

class TypeLibObject;

// Starts with one reference, which goes to the caller of GetTypeInfo; the destructor is private,
// so only Release deletes it.
class TypeInfoObject final : public ITypeInfo {
public:
    TypeInfoObject(TypeLibObject& library, std::size_t index);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refCount_; }
    ULONG Release() override;

    HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    void ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { delete pTypeAttr; }
    HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    void ReleaseFuncDesc(FUNCDESC* pFuncDesc) override { delete pFuncDesc; }
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
    HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
    HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
    HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;

private:
    ~TypeInfoObject();
    const TypeData& type() const;

    // Kept alive by the AddRef in the constructor and released in the destructor, so this
    // reference never dangles while the object lives.
    TypeLibObject& library_;
    // Stays valid because the library exposes its data only as const, so the types list never
    // changes after construction.
    std::size_t index_;
    DispatchTable dispatch_;
    std::atomic<ULONG> refCount_{1};
};

class TypeLibObject final : public ITypeLib {
public:
    // Built once, so GetLibAttr can hand out a pointer into the object instead of a copy.
    explicit TypeLibObject(TypeLibraryData data) : data_(std::move(data)) {
        attributes_ = TLIBATTR{data_.guid, data_.lcid, data_.majorVersion, data_.minorVersion};
    }

    const TypeLibraryData& data() const { return data_; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_ITypeLib) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<ITypeLib*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refCount_; }
    ULONG Release() override {
        const ULONG count = --refCount_;
        if (count == 0) delete this;
        return count;
    }

    UINT GetTypeInfoCount() override { return static_cast<UINT>(data_.types.size()); }

    // Every call makes a distinct object, even for the same index; on any failure the out pointer
    // is left null.
    HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override {
        if (ppTInfo == nullptr) return E_POINTER;
        *ppTInfo = nullptr;
        if (index >= data_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *ppTInfo = new (std::nothrow) TypeInfoObject(*this, index);
        return *ppTInfo != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) override {
        if (pTKind == nullptr) return E_POINTER;
        if (index >= data_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pTKind = data_.types[index].kind;
        return S_OK;
    }

    // Linear search; the first type with the GUID wins, and its position becomes the index passed
    // to GetTypeInfo.
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTInfo) override {
        if (ppTInfo == nullptr) return E_POINTER;
        *ppTInfo = nullptr;
        const auto found = std::find_if(data_.types.begin(), data_.types.end(),
                                        [&](const TypeData& type) { return type.guid == guid; });
        if (found == data_.types.end()) return TYPE_E_ELEMENTNOTFOUND;
        return GetTypeInfo(static_cast<UINT>(found - data_.types.begin()), ppTInfo);
    }

    // The pointer is into attributes_, which is why ReleaseTLibAttr does nothing; it is valid only
    // while the library lives.
    HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) override {
        if (ppTLibAttr == nullptr) return E_POINTER;
        *ppTLibAttr = &attributes_;
        return S_OK;
    }

    // Index -1 documents the library itself; any other negative index or one past the types fails.
    HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override {
        if (index == -1) {
            fillDocumentation(data_.name, data_.docString, pBstrName, pBstrDocString,
                              pdwHelpContext, pBstrHelpFile);
            return S_OK;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= data_.types.size()) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        const TypeData& type = data_.types[static_cast<std::size_t>(index)];
        fillDocumentation(type.name, type.docString, pBstrName, pBstrDocString, pdwHelpContext,
                          pBstrHelpFile);
        return S_OK;
    }

    void ReleaseTLibAttr(TLIBATTR*) override {}

private:
    ~TypeLibObject() = default;

    TypeLibraryData data_;
    TLIBATTR attributes_{};
    std::atomic<ULONG> refCount_{1};
};

// GetTypeInfo checks the index before constructing, so the types lookup here is in range.
TypeInfoObject::TypeInfoObject(TypeLibObject& library, std::size_t index)
    : library_(library), index_(index), dispatch_(library.data().types[index]) {
    library_.AddRef();
}

TypeInfoObject::~TypeInfoObject() {
    library_.Release();
}

const TypeData& TypeInfoObject::type() const {
    return library_.data().types[index_];
}

HRESULT TypeInfoObject::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_ITypeInfo) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
}

ULONG TypeInfoObject::Release() {
    const ULONG count = --refCount_;
    if (count == 0) delete this;
    return count;
}

// Type counts are narrowed to WORD; the caller must give the result back through ReleaseTypeAttr,
// which deletes it.
HRESULT TypeInfoObject::GetTypeAttr(TYPEATTR** ppTypeAttr) {
    if (ppTypeAttr == nullptr) return E_POINTER;
    const TypeData& described = type();
    *ppTypeAttr = new (std::nothrow) TYPEATTR{described.guid,
                                              library_.data().lcid,
                                              described.kind,
                                              static_cast<WORD>(described.functions.size()),
                                              static_cast<WORD>(described.implemented.size()),
                                              described.flags};
    return *ppTypeAttr != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT TypeInfoObject::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
    if (ppFuncDesc == nullptr) return E_POINTER;
    *ppFuncDesc = nullptr;
    if (index >= type().functions.size()) return TYPE_E_ELEMENTNOTFOUND;
    // The offset is the slot times the pointer size: slot 3 with 8-byte pointers gives 24.
    const FunctionData& function = type().functions[index];
    // The text form keeps slots small enough for the offset to fit.
    const auto offset = static_cast<SHORT>(function.vtableSlot * sizeof(void*));
    *ppFuncDesc = new (std::nothrow) FUNCDESC{function.memid, function.invokeKind, offset};
    return *ppFuncDesc != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The reference handed out is the implemented type's index in the library, so GetRefTypeInfo can
// pass it straight to GetTypeInfo. parseTypeLibrary refuses a coclass that names an unknown type,
// so for parsed data indexOf finds the name.
HRESULT TypeInfoObject::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) {
    if (pRefType == nullptr) return E_POINTER;
    if (index >= type().implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
    *pRefType = static_cast<HREFTYPE>(*library_.data().indexOf(type().implemented[index].name));
    return S_OK;
}

HRESULT TypeInfoObject::GetImplTypeFlags(UINT index, INT* pImplTypeFlags) {
    if (pImplTypeFlags == nullptr) return E_POINTER;
    if (index >= type().implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
    *pImplTypeFlags = type().implemented[index].flags;
    return S_OK;
}

// An out-of-range reference comes back as TYPE_E_ELEMENTNOTFOUND from GetTypeInfo.
HRESULT TypeInfoObject::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
    return library_.GetTypeInfo(hRefType, ppTInfo);
}

// Each slot starts as DISPID_UNKNOWN, and any name left unmatched makes the result
// DISP_E_UNKNOWNNAME while the matches stay filled. For {"count", "x"}, slot 0 gets the member's
// id, slot 1 stays unknown, and the call fails. With cNames 0 it returns S_OK.
HRESULT TypeInfoObject::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
    if (rgszNames == nullptr || pMemId == nullptr) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < cNames; ++i) {
        pMemId[i] = DISPID_UNKNOWN;
        const auto& functions = type().functions;
        const auto found = std::find_if(functions.begin(), functions.end(), [&](const auto& f) {
            return rgszNames[i] != nullptr && sameNameIgnoringCase(f.name, rgszNames[i]);
        });
        // Only the first name is a member; the others would name its parameters, and
        // properties have none.
        if (i == 0 && found != functions.end()) {
            pMemId[i] = found->memid;
        } else {
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

// The exception info is not filled; the dispatch table alone decides the result.
HRESULT TypeInfoObject::Invoke(void* pvInstance, MEMBERID memid, WORD wFlags,
                               DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*,
                               UINT* puArgErr) {
    return dispatch_.invoke(pvInstance, memid, wFlags, pDispParams, pVarResult, puArgErr);
}

// MEMBERID_NIL documents the type itself; otherwise the first function with that member id is
// used.
HRESULT TypeInfoObject::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                         DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    const TypeData& described = type();
    if (memid == MEMBERID_NIL) {
        fillDocumentation(described.name, described.docString, pBstrName, pBstrDocString,
                          pdwHelpContext, pBstrHelpFile);
        return S_OK;
    }
    for (const FunctionData& function : described.functions) {
        if (function.memid == memid) {
            fillDocumentation(function.name, function.docString, pBstrName, pBstrDocString,
                              pdwHelpContext, pBstrHelpFile);
            return S_OK;
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

}  // namespace

// The caller receives the library's only reference; on allocation failure the out pointer is null.
HRESULT createTypeLib(TypeLibraryData data, ITypeLib** ppTLib) {
    if (ppTLib == nullptr) return E_POINTER;
    *ppTLib = new (std::nothrow) TypeLibObject(std::move(data));
    return *ppTLib != nullptr ? S_OK : E_OUTOFMEMORY;
}
