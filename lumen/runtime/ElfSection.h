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

// The loader says "No such file or directory" of a library built for another machine, though the
// file is there: this note, added to the loader's reason, names both machines. Empty when the
// file is built for this one or is not ELF.
std::string otherMachineNote(const std::filesystem::path& file);
