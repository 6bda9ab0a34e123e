#pragma once
// Small file procedures of the bring-up: the firmware image search over the program folder.

#include <string>

namespace tessel {

// Cuts text before its first NUL, in the caller's variable as well, and returns it.
std::string StripNulls(std::string& text);

// Searches path and the folders below it for names matching pattern ('*' and '?'). Adds the
// matches of the whole tree to fileCount and the sub-folders met to folderCount. firstFile
// receives the first match of path itself, never one of a sub-folder. A folder's own matches
// are counted before its sub-folders are searched, in the order they were listed. Appends
// '/' to path when it does not end with one. The caller starts both counts at 0.
void FindFiles(std::string& path, const std::string& pattern, int& fileCount, int& folderCount,
               std::string& firstFile);

}  // namespace tessel
