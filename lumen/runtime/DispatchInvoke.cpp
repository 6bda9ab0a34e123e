/*
 * Calls a type's 32-bit integer property accessors by member id, searching the type's function
 * list on every call. invokeAccessor checks its arguments, then tries a property get and after
 * that a property put, each only if the flags ask for it and the type lists such a function. The
 * accessor is reached through the vtable slot recorded in its FunctionData. A get takes no
 * arguments and returns its value as VT_I4. A put takes exactly one argument, named
 * DISPID_PROPERTYPUT, as VT_I4 or as a non-null VT_I4 by reference.
 */
#include "runtime/TypeLib.h"

namespace {

using Getter = HRESULT (*)(void*, LONG*);
using Putter = HRESULT (*)(void*, LONG);

// Linear scan in the type's own order, so the first function with this id and kind wins.
const FunctionData* findFunction(const TypeData& type, MEMBERID memid, INVOKEKIND kind) {
    for (const FunctionData& function : type.functions) {
        if (function.memid == memid && function.invokeKind == kind) return &function;
    }
    return nullptr;
}

// The accessors are plain functions in the vtable taking the interface pointer first: calling
// them so is what a dual interface's vtable half promises its callers.
void* vtableEntry(void* instance, unsigned slot) {
    // The instance's first word points at its array of function pointers, and the slot indexes
    // that array as a count of pointers.
    return (*static_cast<void***>(instance))[slot];
}

HRESULT invokeGet(void* instance, const FunctionData& function, DISPPARAMS* params,
                  VARIANT* result) {
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    LONG value = 0;
    const auto get = reinterpret_cast<Getter>(vtableEntry(instance, function.vtableSlot));
    const HRESULT hr = get(instance, &value);
    // On failure the result is left untouched; on success any earlier content is overwritten by
    // VariantInit without being cleared.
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

HRESULT invokePut(void* instance, const FunctionData& function, DISPPARAMS* params,
                  UINT* argError) {
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTOPTIONAL;
    }
    LONG value = 0;
    if (const HRESULT hr = argumentValue(params->rgvarg[0], value); FAILED(hr)) {
        // 0 is the index of the only argument, reported as the one that failed.
        if (argError != nullptr) *argError = 0;
        return hr;
    }
    const auto put = reinterpret_cast<Putter>(vtableEntry(instance, function.vtableSlot));
    return put(instance, value);
}

}  // namespace

HRESULT invokeAccessor(void* instance, const TypeData& type, MEMBERID memid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, UINT* argError) {
    if (instance == nullptr || params == nullptr) return E_INVALIDARG;
    if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
    // With both flags set and a get listed for the member, the get is called and the put is never
    // tried.
    if ((flags & DISPATCH_PROPERTYGET) != 0) {
        if (const auto* get = findFunction(type, memid, INVOKE_PROPERTYGET)) {
            return invokeGet(instance, *get, params, result);
        }
    }
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        if (const auto* put = findFunction(type, memid, INVOKE_PROPERTYPUT)) {
            return invokePut(instance, *put, params, argError);
        }
    }
    return DISP_E_MEMBERNOTFOUND;
}
