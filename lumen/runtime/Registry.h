#pragma once
// The registration store: the classes root of a registry, kept in one text file.
//
// The file lives at $LUMEN_REGISTRY when that is set (tests point it at a file of their own),
// otherwise at $XDG_CONFIG_HOME/lumen/registry, otherwise at $HOME/.config/lumen/registry; each
// must be an absolute path. Key paths use '\' between names; key and value names compare without
// regard to case.
//
// The text is one "[key\path]" line per key, followed by its `@="default"` and `"name"="value"`
// lines; lines may end in LF or CR LF. A key's parents exist without lines of their own. Reading
// costs time and memory in proportion to the text, however deep its keys are nested.

#include <filesystem>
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

// The store's file, or nullopt with `problem` saying why the environment names none: a relative
// path would name another store in every working folder.
std::optional<std::filesystem::path> registryLocation(std::string* problem = nullptr);

// Reads the store; a store that does not exist yet is empty. Fails with REGDB_E_READREGDB when
// there is no location, the system refuses its path (".." after a folder that is not there, a
// trailing slash on a file or a missing name), or the file cannot be read or parsed.
HRESULT readRegistry(RegistryTree& tree);

// Applies an edit under a lock on the store, then replaces the file in one rename, keeping its
// mode, so readers see the store before or after the edit and two editors never lose each
// other's keys. A store kept as a symbolic link is edited where the link points, found as the
// kernel finds it (through linked folders too), and stays a link; a path that readRegistry
// refuses is refused here too, before any folder or lock is made; a store kept as a hard link is
// split from its other names, since the edit replaces the file. Root edits as the store's owner
// would: the store, its lock and a store made new take the owner and group of the store (of its
// folder while there is none). A store that cannot be read, that is not a regular file, or that
// this user may not write (mode 0444, say; for root, a store its owner may not write) is left as it
// is: REGDB_E_READREGDB or REGDB_E_WRITEREGDB. When taking the lock, writing or replacing the file
// fails, errno says why.
HRESULT updateRegistry(const std::function<void(RegistryTree&)>& edit);

// What stops a reading of the store now, in words that name the store; empty when nothing does.
std::string registryReadProblem();

// What stops an edit of the store now, in words that name the store; empty when nothing is seen
// to. For a tool to tell its user why an edit made elsewhere (in a server, say) failed: `failure`,
// the errno that edit left, names the cause when looking at the store shows none.
std::string registryEditProblem(int failure = 0);
