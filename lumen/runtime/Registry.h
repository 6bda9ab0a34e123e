#pragma once
// The registration store: the classes root of a registry, kept in one text file.
//
// The file lives at $LUMEN_REGISTRY when that is set (tests point it at a file of their own),
// otherwise at $XDG_CONFIG_HOME/lumen/registry, otherwise at ~/.config/lumen/registry.
// Key paths use '\' between names; key and value names compare without regard to case.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Com.h"

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class RegistryTree {
public:
    // Values by name; the default value has the empty name.
    using Values = std::map<std::string, std::string, CaseInsensitiveLess>;

    void createKey(const std::string& path);
    void setValue(const std::string& path, const std::string& name, const std::string& value);
    bool hasKey(const std::string& path) const;
    std::optional<std::string> value(const std::string& path, const std::string& name = "") const;
    const Values* values(const std::string& path) const;
    // Removes the key with everything below it.
    void deleteTree(const std::string& path);
    std::vector<std::string> subkeys(const std::string& path) const;
    std::vector<std::string> keys() const;

    std::string serialize() const;
    static std::optional<RegistryTree> parse(const std::string& text);

private:
    std::map<std::string, Values, CaseInsensitiveLess> keys_;
};

std::filesystem::path registryLocation();

// Reads the store; a store that does not exist yet is empty. Fails with REGDB_E_READREGDB.
HRESULT readRegistry(RegistryTree& tree);

// Applies an edit under a lock on the store, then replaces the file in one rename, so readers
// see the store before or after the edit and two editors never lose each other's keys.
HRESULT updateRegistry(const std::function<void(RegistryTree&)>& edit);
