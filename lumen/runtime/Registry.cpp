/*
 * Keeps the registry in memory as a map from backslash-separated key paths to maps of named
 * values, both compared without regard to case, and turns it to and from a line-based text. In
 * that text a [path] line opens a key, and the "name"="value" or @="value" lines after it fill
 * that key. Only keys that were created or given values are stored, but a key also counts as
 * present when any stored key lies below it; hasKey, values, subkeys and keys all allow for this.
 * readRegistry parses the store text, and updateRegistry parses, edits and reserializes it through
 * editStoreText.
 */
#include "runtime/Registry.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "runtime/StoreFile.h"

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('\\');
    // A path without a backslash has the empty string as its parent.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string quote(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Backslashes and quotes are escaped and a newline is written as \n, so each value stays
        // on one line; unquote reverses this.
        if (c == '\\' || c == '"') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + '"';
}

// Reads a quoted text at the start of `line`; returns it and the rest after the closing quote.
std::optional<std::pair<std::string, std::string_view>> unquote(std::string_view line) {
    if (line.empty() || line[0] != '"') return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') return std::make_pair(text, line.substr(i + 1));
        if (c == '\\') {
            // A backslash at the very end leaves the text unterminated, and the line fails.
            if (++i == line.size()) return std::nullopt;
            // Only n is special after a backslash; any other escaped character stands for itself.
            text += line[i] == 'n' ? '\n' : line[i];
            continue;
        }
        text += c;
    }
    return std::nullopt;
}

// One "name"=value or @=value line.
bool parseValueLine(std::string_view line, std::string& name, std::string& value) {
    std::string_view rest;
    // @= names the default value, which is stored under the empty name.
    if (line.starts_with("@=")) {
        name.clear();
        rest = line.substr(2);
    } else {
        const auto quotedName = unquote(line);
        if (!quotedName || !quotedName->second.starts_with('=')) return false;
        name = quotedName->first;
        rest = quotedName->second.substr(1);
    }
    const auto quotedValue = unquote(rest);
    // Anything after the closing quote of the value makes the line invalid.
    if (!quotedValue || !quotedValue->second.empty()) return false;
    value = quotedValue->first;
    return true;
}

// The next line of `text` without its LF or CR LF end; `text` keeps what follows.
std::string_view takeLine(std::string_view& text) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the whole rest is one line, and text becomes empty.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// Why a text read whole is not a store, in words; empty when it is one.
std::string formProblem(const std::string& text) {
    return RegistryTree::parse(text) ? std::string()
                                     : "does not hold keys and values in the store's form";
}

}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    // Characters are compared lowered, so "CLSID\A" and "clsid\a" are one and the same key in
    // every map using this order.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

RegistryTree::Keys::const_iterator RegistryTree::firstBelow(const std::string& path) const {
    // The added separator keeps "CLSID\Ab" from counting as below "CLSID\A"; only the first key at
    // or after "path\" can start with it.
    const std::string below = path + '\\';
    const auto first = keys_.lower_bound(below);
    if (first == keys_.end() || !startsWithIgnoringCase(first->first, below)) return keys_.end();
    return first;
}

void RegistryTree::createKey(const std::string& path) {
    // A key already present, whether stored or implied by a key below it, is not stored again.
    if (!hasKey(path)) keys_[path];
}

void RegistryTree::setValue(const std::string& path, const std::string& name,
                            const std::string& value) {
    keys_[path][name] = value;
}

bool RegistryTree::hasKey(const std::string& path) const {
    return keys_.contains(path) || firstBelow(path) != keys_.end();
}

std::optional<std::string> RegistryTree::value(const std::string& path,
                                               const std::string& name) const {
    const auto key = keys_.find(path);
    if (key == keys_.end()) return std::nullopt;
    const auto found = key->second.find(name);
    if (found == key->second.end()) return std::nullopt;
    return found->second;
}

const RegistryTree::Values* RegistryTree::values(const std::string& path) const {
    // Implied keys share one empty map, so a caller can tell an existing key without values from a
    // missing one, which gives nullptr.
    static const Values none;
    const auto key = keys_.find(path);
    if (key != keys_.end()) return &key->second;
    return hasKey(path) ? &none : nullptr;
}

void RegistryTree::deleteTree(const std::string& path) {
    bool removed = keys_.erase(path) > 0;
    const std::string below = path + '\\';
    auto first = keys_.lower_bound(below);
    auto last = first;
    while (last != keys_.end() && startsWithIgnoringCase(last->first, below)) ++last;
    removed = removed || first != last;
    keys_.erase(first, last);
    // The parent may have existed only through what was just removed.
    if (removed && path.find('\\') != std::string::npos) createKey(parentOf(path));
}

std::vector<std::string> RegistryTree::subkeys(const std::string& path) const {
    // An empty path lists top-level keys: the empty prefix matches every stored key.
    const std::string prefix = path.empty() ? std::string() : path + '\\';
    std::set<std::string, CaseInsensitiveLess> names;
    for (auto key = keys_.lower_bound(prefix);
         key != keys_.end() && startsWithIgnoringCase(key->first, prefix); ++key) {
        const std::string_view rest = std::string_view(key->first).substr(prefix.size());
        // Only the first component below the prefix is kept, and the set merges names that differ
        // only in case.
        names.emplace(rest.substr(0, rest.find('\\')));
    }
    return {names.begin(), names.end()};
}

std::vector<std::string> RegistryTree::keys() const {
    std::set<std::string, CaseInsensitiveLess> all;
    for (const auto& entry : keys_) {
        // Walks up from each stored key adding every ancestor, and stops at the first ancestor
        // already in the set, whose own ancestors were added with it.
        for (std::string key = entry.first; !key.empty() && all.insert(key).second;
             key = parentOf(key)) {
        }
    }
    return {all.begin(), all.end()};
}

std::string RegistryTree::serialize() const {
    std::string text;
    for (const auto& [key, values] : keys_) {
        text += '[' + key + "]\n";
        for (const auto& [name, value] : values) {
            // The empty name is written as @, which parseValueLine reads back as the empty name.
            text += (name.empty() ? std::string("@") : quote(name)) + '=' + quote(value) + '\n';
        }
    }
    return text;
}

std::optional<RegistryTree> RegistryTree::parse(std::string_view text) {
    RegistryTree tree;
    Values* current = nullptr;
    while (!text.empty()) {
        const std::string_view line = takeLine(text);
        if (line.empty()) continue;
        // A line of just "[]" is too short to be a header and then fails as a value line, so the
        // whole parse fails.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            // A repeated header reopens the same key, and later values overwrite earlier ones of
            // the same name.
            current = &tree.keys_[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        std::string name;
        std::string value;
        // A value line before any header fails the whole parse.
        if (current == nullptr || !parseValueLine(line, name, value)) return std::nullopt;
        (*current)[name] = std::move(value);
    }
    return tree;
}

HRESULT readRegistry(RegistryTree& tree) {
    std::string text;
    // A failed store read and unparsable text both give REGDB_E_READREGDB.
    if (FAILED(readStoreText(text).hr)) return REGDB_E_READREGDB;
    auto parsed = RegistryTree::parse(text);
    if (!parsed) return REGDB_E_READREGDB;
    tree = std::move(*parsed);
    return S_OK;
}

HRESULT updateRegistry(const std::function<void(RegistryTree&)>& edit) {
    return editStoreText([&](const std::string& text) -> std::optional<std::string> {
        auto tree = RegistryTree::parse(text);
        // On unparsable text edit is not called, and nullopt goes back to editStoreText in place
        // of new text.
        if (!tree) return std::nullopt;
        edit(*tree);
        return tree->serialize();
    });
}

std::string registryReadProblem() {
    // formProblem gives the reason when the text can be read but is not in the store's form.
    return storeReadProblem(formProblem);
}

std::string registryEditProblem(int failure) {
    return storeEditProblem(failure, formProblem);
}
