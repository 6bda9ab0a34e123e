#include "runtime/TypeLibRegistration.h"

#include <cstdio>

#include "runtime/ElfSection.h"
#include "runtime/Registry.h"
#include "runtime/TypeLib.h"

namespace {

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

bool describesInterface(ITypeLib* library, UINT index) {
    TYPEKIND kind{};
    return SUCCEEDED(library->GetTypeInfoType(index, &kind)) &&
           (kind == TKIND_INTERFACE || kind == TKIND_DISPATCH);
}

struct TypeEntry {
    GUID guid;
    std::string name;
};

std::vector<TypeEntry> interfacesOf(ITypeLib* library) {
    std::vector<TypeEntry> entries;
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

HRESULT RegisterTypeLib(ITypeLib* ptlib, const char* szFullPath, const char* szHelpDir) {
    if (ptlib == nullptr || szFullPath == nullptr) return E_INVALIDARG;
    TLIBATTR* attributes = nullptr;
    if (const HRESULT hr = ptlib->GetLibAttr(&attributes); FAILED(hr)) return hr;
    const TLIBATTR library = *attributes;
    ptlib->ReleaseTLibAttr(attributes);
    BSTR doc = nullptr;
    ptlib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr);
    const std::string help = doc != nullptr ? doc : "";
    SysFreeString(doc);
    const auto interfaces = interfacesOf(ptlib);

    const std::string version =
        versionKey(library.guid, library.wMajorVerNum, library.wMinorVerNum);
    const std::string libid = guidToString(library.guid);
    return updateRegistry([&](RegistryTree& tree) {
        tree.setValue(version, "", help);
        tree.setValue(version + '\\' + hexText(library.lcid) + "\\elf", "", szFullPath);
        tree.setValue(version + "\\FLAGS", "", "0");
        tree.setValue(version + "\\HELPDIR", "", szHelpDir != nullptr ? szHelpDir : "");
        for (const TypeEntry& entry : interfaces) {
            const std::string key = "Interface\\" + guidToString(entry.guid);
            tree.deleteTree(key);
            tree.setValue(key, "", entry.name);
            tree.setValue(key + "\\TypeLib", "", libid);
            tree.setValue(key + "\\TypeLib", "Version",
                          versionText(library.wMajorVerNum, library.wMinorVerNum));
        }
    });
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID) {
    const std::string libid = guidToString(libID);
    const std::string version = versionText(wVerMajor, wVerMinor);
    return updateRegistry([&](RegistryTree& tree) {
        tree.deleteTree(versionKey(libID, wVerMajor, wVerMinor));
        if (tree.subkeys("TypeLib\\" + libid).empty()) tree.deleteTree("TypeLib\\" + libid);
        for (const std::string& iid : tree.subkeys("Interface")) {
            const std::string key = "Interface\\" + iid;
            if (tree.value(key + "\\TypeLib") == libid &&
                tree.value(key + "\\TypeLib", "Version") == version) {
                tree.deleteTree(key);
            }
        }
    });
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                       ITypeLib** pptlib) {
    if (pptlib == nullptr) return E_POINTER;
    *pptlib = nullptr;
    RegistryTree tree;
    if (FAILED(readRegistry(tree))) return TYPE_E_LIBNOTREGISTERED;
    const auto path = registeredPath(tree, versionKey(rguid, wVerMajor, wVerMinor), lcid);
    if (!path) return TYPE_E_LIBNOTREGISTERED;
    return LoadTypeLib(path->c_str(), pptlib);
}
