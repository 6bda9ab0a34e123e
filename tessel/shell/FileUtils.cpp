#include "FileUtils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace tessel {
namespace {

enum class EntryKind { kFile, kFolder, kSkipped };

// The firmware was searched on a file system that ignores case, so "*.hex" also finds
// "IMAGE.HEX"; matching is case-insensitive here too.
bool MatchesPattern(const char* name, const char* pattern) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') {
        for (const char* rest = name;; ++rest) {
            if (MatchesPattern(rest, pattern + 1)) return true;
            if (*rest == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    const bool same = *pattern == '?' || std::tolower(static_cast<unsigned char>(*name)) ==
                                             std::tolower(static_cast<unsigned char>(*pattern));
    return same && MatchesPattern(name + 1, pattern + 1);
}

// A link to a folder is never followed (a link to a parent would search forever) and is no
// file either; an entry that vanished while listing is skipped.
EntryKind KindOf(const std::string& fullName) {
    struct stat info {};
    if (lstat(fullName.c_str(), &info) != 0) return EntryKind::kSkipped;
    if (S_ISDIR(info.st_mode)) return EntryKind::kFolder;
    if (S_ISLNK(info.st_mode) && stat(fullName.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return EntryKind::kSkipped;
    }
    return EntryKind::kFile;
}

// The folder's entry names other than "." and "..", in the order the file system lists
// them. A folder that cannot be read lists nothing.
std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return names;
    while (const dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        StripNulls(name);
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
    return names;
}

}  // namespace

std::string StripNulls(std::string& text) {
    const auto nul = text.find('\0');
    if (nul != std::string::npos) text.erase(nul);
    return text;
}

void FindFiles(std::string& path, const std::string& pattern, int& fileCount, int& folderCount,
               std::string& firstFile) {
    if (path.empty() || path.back() != '/') path += '/';
    const std::vector<std::string> names = ListFolder(path);

    std::vector<std::string> subFolders;
    for (const std::string& name : names) {
        if (KindOf(path + name) == EntryKind::kFolder) {
            subFolders.push_back(name);
            ++folderCount;
        }
    }
    for (const std::string& name : names) {
        if (!MatchesPattern(name.c_str(), pattern.c_str())) continue;
        if (KindOf(path + name) != EntryKind::kFile) continue;
        ++fileCount;
        if (fileCount == 1) firstFile = name;
    }
    for (const std::string& subFolder : subFolders) {
        std::string subPath = path + subFolder + "/";
        std::string discarded;
        FindFiles(subPath, pattern, fileCount, folderCount, discarded);
    }
}

}  // namespace tessel
