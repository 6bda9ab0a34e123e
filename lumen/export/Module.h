#pragma once
// What the library keeps for as long as it is loaded: the attached shared block, the count of
// live objects, enumerators and server locks, and the type information of IExport.

#include "export/SharedExportData.h"
#include "runtime/Automation.h"

namespace Module {

void lock();
void unlock();
bool canUnloadNow();

// Null when this process could not attach the shared block.
SharedExportData* sharedData();

// IExport's type information from LUMENLib 1.0 as registered, loaded at first use and kept until
// the library unloads. Hands out a reference of its own.
HRESULT exportTypeInfo(ITypeInfo** ppTInfo);

}  // namespace Module
