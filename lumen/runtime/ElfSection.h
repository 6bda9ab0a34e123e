#pragma once
// Reads one named section of a 64-bit ELF file: how a library's embedded resources (its type
// library) are found without loading it and without exporting a symbol for them.

#include <filesystem>
#include <optional>
#include <string>

std::optional<std::string> readElfSection(const std::filesystem::path& file,
                                          const std::string& sectionName);
