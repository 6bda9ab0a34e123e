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

#include "runtime/Automation.h"

constexpr const char* kTypeLibSection = ".typelib";

HRESULT LoadTypeLib(const char* szFile, ITypeLib** ppTLib);
HRESULT RegisterTypeLib(ITypeLib* ptlib, const char* szFullPath, const char* szHelpDir);
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid);
// Finds the library registered for the version and locale (falling back to locale 0, then to
// any registered locale) and loads it. TYPE_E_LIBNOTREGISTERED when there is none.
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
