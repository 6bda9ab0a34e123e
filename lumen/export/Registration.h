#pragma once
// The server's entries in the registration store, written and removed by DllRegisterServer and
// DllUnregisterServer.

#include <string>

#include "runtime/Com.h"

// The library's own full path, as the store records it under InprocServer32.
std::string modulePath();

HRESULT registerExportClass(const std::string& path);
HRESULT unregisterExportClass();
