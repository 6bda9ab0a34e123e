/*
 * Writes and removes the registration-store entries that let clients find the Export class. Two
 * ProgIDs name its class id, and the version-independent one points at the versioned one through
 * CurVer. A class key names this library's file as an apartment-threaded in-process server, along
 * with its type library. modulePath supplies that file's path.
 */
#include "export/Registration.h"

#include <dlfcn.h>

#include <filesystem>

#include "export/LumenGuids.h"

namespace {

constexpr const char* kClassName = "Export Class";

// Used by both writing and removing, so the two always touch the same key.
std::string classKey() {
    return "CLSID\\" + guidToString(CLSID_Export);
}

void writeProgIds(RegistryTree& tree) {
    const std::string clsid = guidToString(CLSID_Export);
    const std::string progId = kExportProgId;
    const std::string independent = kExportVersionIndependentProgId;
    tree.setValue(progId, "", kClassName);
    tree.setValue(progId + "\\CLSID", "", clsid);
    tree.setValue(independent, "", kClassName);
    tree.setValue(independent + "\\CLSID", "", clsid);
    tree.setValue(independent + "\\CurVer", "", progId);
}

// The class key is replaced whole, so nothing of an earlier registration lingers below it.
void writeClassKey(RegistryTree& tree, const std::string& path) {
    const std::string key = classKey();
    tree.deleteTree(key);
    tree.setValue(key, "", kClassName);
    tree.setValue(key + "\\ProgID", "", kExportProgId);
    tree.setValue(key + "\\VersionIndependentProgID", "", kExportVersionIndependentProgId);
    tree.createKey(key + "\\Programmable");
    tree.setValue(key + "\\InprocServer32", "", path);
    tree.setValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    tree.setValue(key + "\\TypeLib", "", guidToString(LIBID_LUMENLib));
}

}  // namespace

std::string modulePath() {
    Dl_info info{};
    // The address of modulePath itself lies in this library, so dladdr names the library's file
    // rather than the host program's; the result is empty when it cannot.
    if (::dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    const auto path = std::filesystem::canonical(info.dli_fname, error);
    // A path that cannot be resolved is kept as the loader gave it.
    return error ? std::string(info.dli_fname) : path.string();
}

void writeExportClass(RegistryTree& tree, const std::string& path) {
    writeProgIds(tree);
    writeClassKey(tree, path);
}

// Only the class's three trees are removed; the type library's entries are not touched here.
void removeExportClass(RegistryTree& tree) {
    tree.deleteTree(kExportProgId);
    tree.deleteTree(kExportVersionIndependentProgId);
    tree.deleteTree(classKey());
}
