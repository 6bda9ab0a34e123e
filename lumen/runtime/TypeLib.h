#pragma once
// Type-library and type-information objects served from parsed type library data.

#include "runtime/TypeLibraryData.h"

HRESULT createTypeLib(TypeLibraryData data, ITypeLib** ppTLib);

// The dispatch half of ITypeInfo::Invoke: calls the 32-bit integer accessor of `memid` found in
// `type` through the vtable of `instance`.
HRESULT invokeAccessor(void* instance, const TypeData& type, MEMBERID memid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, UINT* argError);
