#pragma once
// The registration store's file: where it lies, how its path is followed, and how its text is
// read and replaced. What the text holds is the key tree's business (Registry.h).
//
// The file lives at $LUMEN_REGISTRY when that is set (tests point it at a file of their own),
// otherwise at $XDG_CONFIG_HOME/lumen/registry, otherwise at $HOME/.config/lumen/registry; each
// must be an absolute path.
//
// The path is walked by the kernel, part by part, each part looked up in the folder above it, so
// that the store is where the kernel finds it and every path the kernel refuses is refused with
// the kernel's cause. Links are followed from the folder they lie in. An edit makes the folders
// that are not there yet and creates the file; a reading makes nothing, and takes a path that an
// edit would make for a store not there yet, empty. A reading and an edit refuse the same paths
// with the same cause: past a folder that is not there, a reading asks the kernel in an empty
// folder that is already removed, which answers as a new folder would and takes no file.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "runtime/Com.h"

// The store's file, or nullopt with `problem` saying why the environment names none: a relative
// path would name another store in every working folder.
std::optional<std::filesystem::path> registryLocation(std::string* problem = nullptr);

// What a reading or an edit of the store met: S_OK, or the failure and, in words, why.
struct StoreVerdict {
    HRESULT hr = S_OK;
    std::string why;
};

// The store's text, empty for a store that is not there yet. Fails with REGDB_E_READREGDB when
// there is no location, the kernel refuses the path, or the file is not a regular file or cannot
// be read whole.
StoreVerdict readStoreText(std::string& text);

// What an edit makes of the store's text; nullopt for a text that is not a store, which is then
// left as it is.
using StoreEdit = std::function<std::optional<std::string>(const std::string& text)>;

// Replaces the store's text with what `edit` makes of it, under a lock on `<store>.lock`, by
// writing a file beside the store and renaming it over the store, keeping the store's mode, so
// that readers see the text before or after the edit and two editors never lose each other's
// work. A store kept as a symbolic link is edited where the link leads, and stays a link; a store
// kept as a hard link is split from its other names. Root edits as the store's owner would: the
// store, its lock, a store made new and the folders made for it take the owner and group of the
// folder they lie in (of the store, for its lock and new text). A path that readStoreText refuses
// is refused here before anything is made: REGDB_E_READREGDB. A store that cannot be read, or
// that this user may not write (mode 0444, say; for root, a store its owner may not write), is
// left as it is: REGDB_E_READREGDB or REGDB_E_WRITEREGDB. When making a folder, taking the lock,
// writing or replacing the file fails, errno says why, and what the edit made is removed again.
HRESULT editStoreText(const StoreEdit& edit);

// Why a text read whole is not a store, in words; empty when it is one.
using StoreForm = std::function<std::string(const std::string& text)>;

// What stops a reading of the store now, in words that name the store; empty when nothing does.
std::string storeReadProblem(const StoreForm& form);

// What stops an edit of the store now, in words that name the store; empty when nothing is seen
// to. Looks without making anything. For a tool to tell its user why an edit made elsewhere (in a
// server, say) failed: `failure`, the errno that edit left, names the cause when looking at the
// store shows none.
std::string storeEditProblem(int failure, const StoreForm& form);
