#include "runtime/Registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string quote(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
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
std::optional<std::pair<std::string, std::string>> unquote(const std::string& line) {
    if (line.empty() || line[0] != '"') return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') return std::make_pair(text, line.substr(i + 1));
        if (c == '\\') {
            if (++i == line.size()) return std::nullopt;
            text += line[i] == 'n' ? '\n' : line[i];
            continue;
        }
        text += c;
    }
    return std::nullopt;
}

// One "name"=value or @=value line.
bool parseValueLine(const std::string& line, std::string& name, std::string& value) {
    std::string rest;
    if (line.rfind("@=", 0) == 0) {
        name.clear();
        rest = line.substr(2);
    } else {
        const auto quotedName = unquote(line);
        if (!quotedName || quotedName->second.rfind('=', 0) != 0) return false;
        name = quotedName->first;
        rest = quotedName->second.substr(1);
    }
    const auto quotedValue = unquote(rest);
    if (!quotedValue || !quotedValue->second.empty()) return false;
    value = quotedValue->first;
    return true;
}

std::filesystem::path lockPathOf(const std::filesystem::path& store) {
    return store.string() + ".lock";
}

// Holds an exclusive lock on the store's lock file for as long as it lives.
class StoreLock {
public:
    explicit StoreLock(const std::filesystem::path& store)
        : fd_(::open(lockPathOf(store).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) return;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        while (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

bool writeAtomically(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

void RegistryTree::createKey(const std::string& path) {
    for (std::string key = path; !key.empty(); key = parentOf(key)) keys_[key];
}

void RegistryTree::setValue(const std::string& path, const std::string& name,
                            const std::string& value) {
    createKey(path);
    keys_[path][name] = value;
}

bool RegistryTree::hasKey(const std::string& path) const {
    return keys_.contains(path);
}

std::optional<std::string> RegistryTree::value(const std::string& path,
                                               const std::string& name) const {
    const Values* all = values(path);
    if (all == nullptr) return std::nullopt;
    const auto found = all->find(name);
    if (found == all->end()) return std::nullopt;
    return found->second;
}

const RegistryTree::Values* RegistryTree::values(const std::string& path) const {
    const auto found = keys_.find(path);
    return found == keys_.end() ? nullptr : &found->second;
}

void RegistryTree::deleteTree(const std::string& path) {
    const std::string below = path + '\\';
    std::erase_if(keys_, [&](const auto& entry) {
        return sameName(entry.first, path) || startsWithIgnoringCase(entry.first, below);
    });
}

std::vector<std::string> RegistryTree::subkeys(const std::string& path) const {
    std::vector<std::string> names;
    for (const auto& [key, values] : keys_) {
        if (key != path && sameName(parentOf(key), path)) {
            names.push_back(key.substr(path.empty() ? 0 : path.size() + 1));
        }
    }
    return names;
}

std::vector<std::string> RegistryTree::keys() const {
    std::vector<std::string> all;
    for (const auto& entry : keys_) all.push_back(entry.first);
    return all;
}

std::string RegistryTree::serialize() const {
    std::string text;
    for (const auto& [key, values] : keys_) {
        text += '[' + key + "]\n";
        for (const auto& [name, value] : values) {
            text += (name.empty() ? std::string("@") : quote(name)) + '=' + quote(value) + '\n';
        }
    }
    return text;
}

std::optional<RegistryTree> RegistryTree::parse(const std::string& text) {
    RegistryTree tree;
    std::istringstream lines(text);
    std::string line;
    std::string key;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            key = line.substr(1, line.size() - 2);
            tree.createKey(key);
            continue;
        }
        std::string name;
        std::string value;
        if (key.empty() || !parseValueLine(line, name, value)) return std::nullopt;
        tree.setValue(key, name, value);
    }
    return tree;
}

std::filesystem::path registryLocation() {
    if (const char* path = std::getenv("LUMEN_REGISTRY"); path != nullptr && *path != '\0') {
        return path;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
        return std::filesystem::path(config) / "lumen" / "registry";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".config" / "lumen" / "registry";
}

HRESULT readRegistry(RegistryTree& tree) {
    std::ifstream in(registryLocation(), std::ios::binary);
    if (!in) {
        tree = RegistryTree();
        return S_OK;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = RegistryTree::parse(text.str());
    if (!parsed) return REGDB_E_READREGDB;
    tree = std::move(*parsed);
    return S_OK;
}

HRESULT updateRegistry(const std::function<void(RegistryTree&)>& edit) {
    const std::filesystem::path location = registryLocation();
    std::error_code error;
    std::filesystem::create_directories(location.parent_path(), error);
    StoreLock lock(location);
    if (!lock.held()) return REGDB_E_WRITEREGDB;
    RegistryTree tree;
    if (const HRESULT hr = readRegistry(tree); FAILED(hr)) return hr;
    edit(tree);
    return writeAtomically(location, tree.serialize()) ? S_OK : REGDB_E_WRITEREGDB;
}
