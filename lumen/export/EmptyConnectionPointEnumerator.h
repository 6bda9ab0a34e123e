/*
 * Declares the empty connection point enumerator, which is built only through create and freed by
 * its last Release.
 */
#pragma once
// The enumerator that EnumConnectionPoints hands out: Export has no connection points.

#include "runtime/ConnectionPoints.h"

class EmptyConnectionPointEnumerator final : public IEnumConnectionPoints {
public:
    static HRESULT create(IEnumConnectionPoints** ppEnum);

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) override;
    HRESULT Skip(ULONG cConnections) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumConnectionPoints** ppEnum) override;

private:
    EmptyConnectionPointEnumerator();
    ~EmptyConnectionPointEnumerator();

    // Starts at one, the reference that create hands to its caller, so create needs no AddRef.
    ULONG refCount_ = 1;
};
