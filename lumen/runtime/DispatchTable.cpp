/*
 * Builds, once per type, a table of member ids with the vtable slots of their get and put
 * accessors, then serves Invoke calls from it. The constructor gathers functions through an
 * ordered map, so members_ ends up sorted by id, and it notes whether the ids form one unbroken
 * run. find then either indexes directly or falls back to a binary search. invoke checks its
 * arguments, finds the member and calls its accessor through the instance's vtable, with the same
 * argument rules as invokeAccessor: VT_I4 values, and for a put one argument named
 * DISPID_PROPERTYPUT.
 */
#include "runtime/DispatchTable.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

using Getter = HRESULT (*)(void*, LONG*);
using Putter = HRESULT (*)(void*, LONG);

// The accessors are plain functions in the vtable taking the interface pointer first: calling
// them so is what a dual interface's vtable half promises its callers.
void* vtableEntry(void* instance, unsigned slot) {
    return (*static_cast<void***>(instance))[slot];
}

HRESULT invokeGet(void* instance, unsigned slot, DISPPARAMS* params, VARIANT* result) {
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    LONG value = 0;
    const auto get = reinterpret_cast<Getter>(vtableEntry(instance, slot));
    const HRESULT hr = get(instance, &value);
    if (SUCCEEDED(hr) && result != nullptr) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = value;
    }
    return hr;
}

HRESULT argumentValue(const VARIANT& argument, LONG& value) {
    if (argument.vt == VT_I4) {
        value = argument.lVal;
    } else if (argument.vt == (VT_I4 | VT_BYREF) && argument.plVal != nullptr) {
        value = *argument.plVal;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT invokePut(void* instance, unsigned slot, DISPPARAMS* params, UINT* argError) {
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTOPTIONAL;
    }
    LONG value = 0;
    if (const HRESULT hr = argumentValue(params->rgvarg[0], value); FAILED(hr)) {
        if (argError != nullptr) *argError = 0;
        return hr;
    }
    const auto put = reinterpret_cast<Putter>(vtableEntry(instance, slot));
    return put(instance, value);
}

}  // namespace

// Where a type lists a member's get or put twice, the first one counts.
DispatchTable::DispatchTable(const TypeData& type) {
    // The ordered map both merges a member's get and put into one entry and sorts the members by
    // id for find.
    std::map<MEMBERID, Member> gathered;
    for (const FunctionData& function : type.functions) {
        Member& member =
            gathered.try_emplace(function.memid, Member{function.memid, kNoSlot, kNoSlot})
                .first->second;
        unsigned& slot =
            function.invokeKind == INVOKE_PROPERTYGET ? member.getSlot : member.putSlot;
        if (slot == kNoSlot) slot = function.vtableSlot;
    }
    // members_ comes out in ascending id order, which both ways of finding a member rely on.
    for (const auto& entry : gathered) members_.push_back(entry.second);
    // Computed in 64 bits so that a span such as -3 to 2147483647 cannot overflow. Ids 1, 2 and 3
    // give 3 - 1 + 1 = 3, which equals the size, so the flag is set; ids 1, 2 and 5 give 5, not 3,
    // so it is not.
    numberedWithoutGaps_ =
        !members_.empty() && std::int64_t{members_.back().memid} - members_.front().memid + 1 ==
                                 static_cast<std::int64_t>(members_.size());
}

const DispatchTable::Member* DispatchTable::find(MEMBERID memid) const {
    if (numberedWithoutGaps_) {
        // With ids 1 to 3, memid 2 gives offset 1 and the second entry, while memid 0 gives -1 and
        // no member.
        const std::int64_t offset = std::int64_t{memid} - members_.front().memid;
        return offset >= 0 && offset < static_cast<std::int64_t>(members_.size())
                   ? &members_[static_cast<std::size_t>(offset)]
                   : nullptr;
    }
    // A binary search is valid because members_ is sorted by id; lower_bound stops at the first id
    // not below memid, which then has to match exactly.
    const auto member =
        std::lower_bound(members_.begin(), members_.end(), memid,
                         [](const Member& entry, MEMBERID id) { return entry.memid < id; });
    return member != members_.end() && member->memid == memid ? &*member : nullptr;
}

HRESULT DispatchTable::invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                              VARIANT* result, UINT* argError) const {
    if (instance == nullptr || params == nullptr) return E_INVALIDARG;
    if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
    const Member* member = find(memid);
    if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
    // When both flags are set and the member has a get, the get is called and the put is never
    // tried.
    if ((flags & DISPATCH_PROPERTYGET) != 0 && member->getSlot != kNoSlot) {
        return invokeGet(instance, member->getSlot, params, result);
    }
    if ((flags & DISPATCH_PROPERTYPUT) != 0 && member->putSlot != kNoSlot) {
        return invokePut(instance, member->putSlot, params, argError);
    }
    return DISP_E_MEMBERNOTFOUND;
}
