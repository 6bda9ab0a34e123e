#pragma once
// What the library keeps for as long as it is loaded: the attached shared block, the count of
// live objects, enumerators and server locks, and the type information of IExport.

#include <atomic>

#include "export/SharedExportData.h"
#include "runtime/Automation.h"

namespace Module {

void lock();
void unlock();
bool canUnloadNow();

// Set while the library is loaded; read inline so that an accessor makes no call to find it.
// Hidden, so that the accessors reach it directly, not through the global offset table.
extern __attribute__((visibility("hidden"))) SharedExportData* attachedBlock;

// Null when this process could not attach the shared block.
inline SharedExportData* sharedData() {
    return attachedBlock;
}

// Set once IExport's type information is loaded; read inline so that Invoke finds it at once.
extern std::atomic<ITypeInfo*> loadedTypeInfo;

HRESULT loadExportTypeInfo(ITypeInfo*& typeInfo);

// IExport's type information from LUMENLib 1.0 as registered, loaded at first use and kept until
// the library unloads; the pointer is lent, not counted. TYPE_E_TYPEMISMATCH when the
// registered library places an accessor in another vtable slot than IExport has it.
inline HRESULT exportTypeInfo(ITypeInfo*& typeInfo) {
    typeInfo = loadedTypeInfo.load(std::memory_order_acquire);
    return typeInfo != nullptr ? S_OK : loadExportTypeInfo(typeInfo);
}

}  // namespace Module
