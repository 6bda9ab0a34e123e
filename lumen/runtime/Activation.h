#pragma once
// Creating objects of registered classes: ProgID to class id, class id to the in-process
// server named under CLSID\{clsid}\InprocServer32, which is loaded once per process and asked
// for its class factory.
//
// There are no apartments here: the "ThreadingModel" value is kept in the store for the
// servers' sake, and each caller keeps its objects on the thread that made them.

#include <string>

#include "runtime/Unknown.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid,
                         void** ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv);
// Unloads every server loaded here whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// What keeps the class's registered server from loading now, in words that name its file and
// give the loader's reason; empty when nothing does. For a client to say why CoCreateInstance
// answered CO_E_DLLNOTFOUND or CO_E_ERRORINDLL.
std::string serverLoadProblem(REFCLSID rclsid);
