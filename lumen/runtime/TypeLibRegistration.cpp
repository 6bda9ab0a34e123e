/*
 * Loads a type library from the text a library file embeds, and turns it into store keys and back.
 * gatherTypeLibKeys reads everything registration needs from the ITypeLib first. writeTypeLibKeys
 * then lays those keys into a RegistryTree, and removeTypeLibKeys deletes one version and the
 * interfaces tied to it. UnRegisterTypeLib runs that removal as a store edit. LoadRegTypeLib reads
 * the store, finds the registered file for a version and locale, and loads it through LoadTypeLib.
 */
#include "runtime/TypeLibRegistration.h"

#include <cstdio>

#include "runtime/ElfSection.h"
#include "runtime/Registry.h"
#include "runtime/TypeLib.h"

namespace {

// Hex without leading zeros: 1033 gives "409".
std::string hexText(LCID lcid) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", lcid);
    return text;
}

std::string versionText(WORD major, WORD minor) {
    return std::to_string(major) + '.' + std::to_string(minor);
}

std::string versionKey(REFGUID libID, WORD major, WORD minor) {
    return "TypeLib\\" + guidToString(libID) + '\\' + versionText(major, minor);
}

// Only interfaces and dispinterfaces get Interface keys; coclasses are skipped.
bool describesInterface(ITypeLib* library, UINT index) {
    TYPEKIND kind{};
    return SUCCEEDED(library->GetTypeInfoType(index, &kind)) &&
           (kind == TKIND_INTERFACE || kind == TKIND_DISPATCH);
}

// A type whose info, attributes or name cannot be had is left out silently rather than failing the
// gathering.
std::vector<TypeLibKeys::Interface> interfacesOf(ITypeLib* library) {
    std::vector<TypeLibKeys::Interface> entries;
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        if (!describesInterface(library, i)) continue;
        ITypeInfo* info = nullptr;
        if (FAILED(library->GetTypeInfo(i, &info))) continue;
        TYPEATTR* attributes = nullptr;
        BSTR name = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attributes)) &&
            SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) {
            entries.push_back({attributes->guid, name != nullptr ? name : ""});
        }
        SysFreeString(name);
        if (attributes != nullptr) info->ReleaseTypeAttr(attributes);
        info->Release();
    }
    return entries;
}

// Lookup order is the exact locale, then locale 0, then the first subkey with an elf value. Asked
// for 409 with only locale "7" registered, the first two miss and "7" is returned.
std::optional<std::string> registeredPath(const RegistryTree& tree, const std::string& version,
                                          LCID lcid) {
    if (auto path = tree.value(version + '\\' + hexText(lcid) + "\\elf")) return path;
    if (auto path = tree.value(version + "\\0\\elf")) return path;
    for (const std::string& locale : tree.subkeys(version)) {
        if (auto path = tree.value(version + '\\' + locale + "\\elf")) return path;
    }
    return std::nullopt;
}

}  // namespace

// Trailing NULs of the section are dropped before parsing. An unreadable section gives
// TYPE_E_CANTLOADLIBRARY; unparseable text gives TYPE_E_INVDATAREAD, and the parser's message is
// discarded.
HRESULT LoadTypeLib(const char* szFile, ITypeLib** ppTLib) {
    if (szFile == nullptr || ppTLib == nullptr) return E_INVALIDARG;
    *ppTLib = nullptr;
    auto text = readElfSection(szFile, kTypeLibSection);
    if (!text) return TYPE_E_CANTLOADLIBRARY;
    while (!text->empty() && text->back() == '\0') text->pop_back();
    std::string error;
    auto data = parseTypeLibrary(*text, error);
    if (!data) return TYPE_E_INVDATAREAD;
    return createTypeLib(std::move(*data), ppTLib);
}

HRESULT gatherTypeLibKeys(ITypeLib* library, const char* szFullPath, const char* szHelpDir,
                          TypeLibKeys& keys) {
    if (library == nullptr || szFullPath == nullptr) return E_INVALIDARG;
    TLIBATTR* attributes = nullptr;
    if (const HRESULT hr = library->GetLibAttr(&attributes); FAILED(hr)) return hr;
    keys.library = *attributes;
    library->ReleaseTLibAttr(attributes);
    BSTR doc = nullptr;
    // The result is not checked; a missing help string becomes empty.
    library->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr);
    keys.helpString = doc != nullptr ? doc : "";
    SysFreeString(doc);
    keys.path = szFullPath;
    keys.helpDir = szHelpDir != nullptr ? szHelpDir : "";
    keys.interfaces = interfacesOf(library);
    return S_OK;
}

void writeTypeLibKeys(RegistryTree& tree, const TypeLibKeys& keys) {
    const TLIBATTR& library = keys.library;
    const std::string version =
        versionKey(library.guid, library.wMajorVerNum, library.wMinorVerNum);
    const std::string libid = guidToString(library.guid);
    tree.setValue(version, "", keys.helpString);
    tree.setValue(version + '\\' + hexText(library.lcid) + "\\elf", "", keys.path);
    tree.setValue(version + "\\FLAGS", "", "0");
    tree.setValue(version + "\\HELPDIR", "", keys.helpDir);
    for (const TypeLibKeys::Interface& entry : keys.interfaces) {
        const std::string key = "Interface\\" + guidToString(entry.guid);
        // Clearing the interface key first drops subkeys left by an earlier registration of the
        // same interface.
        tree.deleteTree(key);
        tree.setValue(key, "", entry.name);
        tree.setValue(key + "\\TypeLib", "", libid);
        tree.setValue(key + "\\TypeLib", "Version",
                      versionText(library.wMajorVerNum, library.wMinorVerNum));
    }
}

void removeTypeLibKeys(RegistryTree& tree, REFGUID libID, WORD wVerMajor, WORD wVerMinor) {
    const std::string libid = guidToString(libID);
    const std::string version = versionText(wVerMajor, wVerMinor);
    tree.deleteTree(versionKey(libID, wVerMajor, wVerMinor));
    // The library's GUID key goes only when no other version remains under it.
    if (tree.subkeys("TypeLib\\" + libid).empty()) tree.deleteTree("TypeLib\\" + libid);
    for (const std::string& iid : tree.subkeys("Interface")) {
        const std::string key = "Interface\\" + iid;
        // Both the GUID and the version must match, so an interface last registered by another
        // library or version is kept.
        if (tree.value(key + "\\TypeLib") == libid &&
            tree.value(key + "\\TypeLib", "Version") == version) {
            tree.deleteTree(key);
        }
    }
}

// The locale is ignored; every locale under the version is removed with it.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID) {
    return updateRegistry(
        [&](RegistryTree& tree) { removeTypeLibKeys(tree, libID, wVerMajor, wVerMinor); });
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                       ITypeLib** pptlib) {
    if (pptlib == nullptr) return E_POINTER;
    *pptlib = nullptr;
    RegistryTree tree;
    // A store that cannot be read says nothing of what is registered: its failure is passed on.
    if (const HRESULT hr = readRegistry(tree); FAILED(hr)) return hr;
    const auto path = registeredPath(tree, versionKey(rguid, wVerMajor, wVerMinor), lcid);
    if (!path) return TYPE_E_LIBNOTREGISTERED;
    return LoadTypeLib(path->c_str(), pptlib);
}
