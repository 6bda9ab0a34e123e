/*
 * Hands out an enumerator over no connection points. create allocates one that already holds a
 * single reference, and while any enumerator exists it holds a module lock, so the library reports
 * that it cannot unload.
 */
#include "export/EmptyConnectionPointEnumerator.h"

#include <new>

#include "export/Module.h"

HRESULT EmptyConnectionPointEnumerator::create(IEnumConnectionPoints** ppEnum) {
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = new (std::nothrow) EmptyConnectionPointEnumerator();
    // When the nothrow allocation fails, *ppEnum is left null and the caller gets E_OUTOFMEMORY.
    return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
}

EmptyConnectionPointEnumerator::EmptyConnectionPointEnumerator() {
    Module::lock();
}

EmptyConnectionPointEnumerator::~EmptyConnectionPointEnumerator() {
    Module::unlock();
}

HRESULT EmptyConnectionPointEnumerator::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IEnumConnectionPoints) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    *ppvObject = static_cast<IEnumConnectionPoints*>(this);
    AddRef();
    return S_OK;
}

ULONG EmptyConnectionPointEnumerator::AddRef() {
    return ++refCount_;
}

ULONG EmptyConnectionPointEnumerator::Release() {
    const ULONG count = --refCount_;
    if (count == 0) delete this;
    return count;
}

HRESULT EmptyConnectionPointEnumerator::Next(ULONG cConnections, IConnectionPoint** ppCP,
                                             ULONG* pcFetched) {
    // The count pointer may be null only when one element is asked for. For example, Next(3,
    // array, &n) sets n to 0 and returns S_FALSE, because none of the three could be fetched.
    if (ppCP == nullptr || (cConnections > 1 && pcFetched == nullptr)) return E_POINTER;
    if (pcFetched != nullptr) *pcFetched = 0;
    return cConnections == 0 ? S_OK : S_FALSE;
}

HRESULT EmptyConnectionPointEnumerator::Skip(ULONG cConnections) {
    // Any nonzero skip runs past the end of an empty sequence, so it answers S_FALSE.
    return cConnections == 0 ? S_OK : S_FALSE;
}

HRESULT EmptyConnectionPointEnumerator::Reset() {
    return S_OK;
}

HRESULT EmptyConnectionPointEnumerator::Clone(IEnumConnectionPoints** ppEnum) {
    // There is no position to copy, so a fresh enumerator is an exact clone.
    return create(ppEnum);
}
