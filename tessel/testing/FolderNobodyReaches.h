#pragma once
// A new folder for a test whose files the user "nobody" must reach when root runs it. Root's
// lies in /tmp, which nobody reaches wherever the clone sits (the tests' own temporary folder
// below the build may lie under a folder closed to others, such as root's home); a watcher
// removes it should the test process end before the test removed it (Ctrl-C, kill -9). An
// ordinary user's lies in the tests' own temporary folder, which the next run empties.

#include <filesystem>
#include <string>

namespace tessel::testing {

// The folder, named prefix and six random letters; empty, with errno set, where none could be
// made. The test removes it.
std::filesystem::path MakeFolderNobodyReaches(const std::string& prefix);

}  // namespace tessel::testing
