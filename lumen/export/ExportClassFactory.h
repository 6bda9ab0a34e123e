#pragma once
// The class object of Export. It lives as long as the library: its references do not count
// towards unloading, only its server locks do.

#include "runtime/Unknown.h"

class ExportClassFactory final : public IClassFactory {
public:
    static ExportClassFactory& instance();

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(BOOL fLock) override;

private:
    ExportClassFactory() = default;
};
