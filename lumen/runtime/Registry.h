#pragma once
// The registration store's key tree: the classes root of a registry, kept in the store's file
// (StoreFile.h says where it lies and how it is read and replaced). Key paths use '\' between
// names; key and value names compare without regard to case.
//
// The text is one "[key\path]" line per key, followed by its `@="default"` and `"name"="value"`
// lines; lines may end in LF or CR LF. A key's parents exist without lines of their own. Reading
// costs time and memory in proportion to the text, however deep its keys are nested.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
    // Null when the key does not exist.
    const Values* values(const std::string& path) const;
    // Removes the key with everything below it; its parent stays.
    void deleteTree(const std::string& path);
    std::vector<std::string> subkeys(const std::string& path) const;
    // Every key, parents included: for inspecting small stores, as it spells out each path.
    std::vector<std::string> keys() const;

    std::string serialize() const;
    static std::optional<RegistryTree> parse(std::string_view text);

private:
    using Keys = std::map<std::string, Values, CaseInsensitiveLess>;

    Keys::const_iterator firstBelow(const std::string& path) const;

    // The keys created or given values. Their parents are not entered, so a key nested n deep
    // costs its own path once rather than n paths.
    Keys keys_;
};

// Reads the store's keys; a store that does not exist yet is empty. Fails with REGDB_E_READREGDB
// where readStoreText fails, or where the text does not hold keys and values in the store's form.
HRESULT readRegistry(RegistryTree& tree);

// Applies an edit to the store's keys, as editStoreText replaces its text (under the store's lock,
// in one rename); a store whose text is not in the store's form is left as it is, with
// REGDB_E_READREGDB.
HRESULT updateRegistry(const std::function<void(RegistryTree&)>& edit);

// What stops a reading of the store now, in words that name the store; empty when nothing does.
std::string registryReadProblem();

// What stops an edit of the store now, in words that name the store; empty when nothing is seen
// to. For a tool to tell its user why an edit made elsewhere (in a server, say) failed: `failure`,
// the errno that edit left, names the cause when looking at the store shows none.
std::string registryEditProblem(int failure = 0);
