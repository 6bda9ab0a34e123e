/*
 * Allocates BSTRs as malloc'd copies of NUL-terminated UTF-8 text, frees them with free, and
 * clears a VARIANT by zeroing it back to VT_EMPTY.
 */
#include "runtime/Automation.h"

#include <cstdlib>
#include <cstring>

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<BSTR>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

void SysFreeString(BSTR text) {
    std::free(text);
}

HRESULT VariantClear(VARIANT* variant) {
    if (variant == nullptr) return E_INVALIDARG;
    VariantInit(variant);
    return S_OK;
}
