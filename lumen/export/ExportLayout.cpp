/*
 * Checks a type info's functions against IExport's vtable, so that Invoke through it can only
 * reach real accessors.
 */
#include "export/ExportLayout.h"

namespace {

// IUnknown's three methods plus IDispatch's four.
constexpr unsigned kDispatchSlots = 7;
constexpr MEMBERID kLastMember = 16;

bool isAtItsSlot(const FUNCDESC& function) {
    if (function.memid < 1 || function.memid > kLastMember) return false;
    if (function.invkind != INVOKE_PROPERTYGET && function.invkind != INVOKE_PROPERTYPUT) {
        return false;
    }
    // For example, the put of member 8 is 7 + 2 × 7 + 1 = 22, at byte offset 176 with 8-byte
    // pointers.
    const unsigned slot = kDispatchSlots + 2 * static_cast<unsigned>(function.memid - 1) +
                          (function.invkind == INVOKE_PROPERTYPUT ? 1 : 0);
    return function.oVft == static_cast<SHORT>(slot * sizeof(void*));
}

}  // namespace

bool namesIExportSlots(ITypeInfo* typeInfo) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(typeInfo->GetTypeAttr(&attributes))) return false;
    // Copied before ReleaseTypeAttr, after which the attributes may not be read.
    const WORD count = attributes->cFuncs;
    typeInfo->ReleaseTypeAttr(attributes);
    for (UINT index = 0; index < count; ++index) {
        FUNCDESC* function = nullptr;
        if (FAILED(typeInfo->GetFuncDesc(index, &function))) return false;
        const bool atItsSlot = isAtItsSlot(*function);
        typeInfo->ReleaseFuncDesc(function);
        if (!atItsSlot) return false;
    }
    // A type info with no functions also passes.
    return true;
}
