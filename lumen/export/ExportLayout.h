#pragma once
// Where IExport's accessors sit in its vtable: IDispatch's seven slots, then a get and a put for
// each member id from 1 to 16. Invoke calls the slot the registered type library names, so a
// library that names any other slot must not be used.

#include "runtime/Automation.h"

// True when every function `typeInfo` describes is an accessor of IExport at its own slot.
bool namesIExportSlots(ITypeInfo* typeInfo);
