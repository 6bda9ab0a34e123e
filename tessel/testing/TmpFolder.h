#pragma once
// A new folder in /tmp for a test whose files must lie outside the build: files the user nobody
// reaches when root runs the test, wherever the clone sits (the tests' own temporary folder,
// below the build, may lie under a folder closed to others, such as root's home), or a socket
// whose path must stay short (a socket's address holds 107 bytes). A watcher removes it should
// the test process end before the test removed it, however it ends (Ctrl-C, kill -9, a test's
// time-out).

#include <filesystem>
#include <string>

namespace tessel::testing {

// The folder, named prefix and six random letters; empty, with errno set, where none could be
// made. The test removes it.
std::filesystem::path MakeTmpFolder(const std::string& prefix);

}  // namespace tessel::testing
