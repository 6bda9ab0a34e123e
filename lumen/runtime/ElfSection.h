#pragma once
// Reads one named section of a 64-bit ELF file: how a library's embedded resources (its type
// library) are found without loading it and without exporting a symbol for them. Also reads the
// machine an ELF file of either width is built for.

#include <filesystem>
#include <optional>
#include <string>

std::optional<std::string> readElfSection(const std::filesystem::path& file,
                                          const std::string& sectionName);

// The header's e_machine (EM_X86_64, say); nullopt for a file that is not ELF.
std::optional<unsigned> elfMachine(const std::filesystem::path& file);
