#pragma once
// Type-library and type-information objects served from parsed type library data.

#include "runtime/TypeLibraryData.h"

HRESULT createTypeLib(TypeLibraryData data, ITypeLib** ppTLib);
