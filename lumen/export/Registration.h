#pragma once
// The server's entries in the registration store, written and removed by DllRegisterServer and
// DllUnregisterServer, each in one edit of the store together with the type library's.

#include <string>

#include "runtime/Registry.h"

// The library's own full path, as the store records it under InprocServer32.
std::string modulePath();

void writeExportClass(RegistryTree& tree, const std::string& path);
void removeExportClass(RegistryTree& tree);
