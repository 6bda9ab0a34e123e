#pragma once
// Loading type libraries from a library's embedded resource and registering them in the store.
//
// A library embeds its type library, in the text form of TypeLibraryData.h, as the ELF section
// ".typelib". Registration writes, below the classes root:
//   TypeLib\{libid}\major.minor           = help string
//   TypeLib\{libid}\major.minor\lcid\elf  = the library's path   (lcid in hex, e.g. "409")
//   TypeLib\{libid}\major.minor\FLAGS     = "0"
//   TypeLib\{libid}\major.minor\HELPDIR   = the help folder
//   Interface\{iid}                       = interface name, for interfaces and dispinterfaces
//   Interface\{iid}\TypeLib               = {libid}, with "Version" = major.minor

#include <string>
#include <vector>

#include "runtime/Automation.h"
#include "runtime/Registry.h"

constexpr const char* kTypeLibSection = ".typelib";

// What registering a type library writes, read from the library before the store is touched, so
// that a server can write it in the same edit as its class keys.
struct TypeLibKeys {
    struct Interface {
        GUID guid;
        std::string name;
    };
    TLIBATTR library;
    std::string helpString;
    std::string path;
    std::string helpDir;
    std::vector<Interface> interfaces;
};

HRESULT gatherTypeLibKeys(ITypeLib* library, const char* szFullPath, const char* szHelpDir,
                          TypeLibKeys& keys);
void writeTypeLibKeys(RegistryTree& tree, const TypeLibKeys& keys);
void removeTypeLibKeys(RegistryTree& tree, REFGUID libID, WORD wVerMajor, WORD wVerMinor);

HRESULT LoadTypeLib(const char* szFile, ITypeLib** ppTLib);
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid);
// Finds the library registered for the version and locale (falling back to locale 0, then to
// any registered locale) and loads it. TYPE_E_LIBNOTREGISTERED when there is none; the store's
// own failure (REGDB_E_READREGDB) when it cannot be read.
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
