/*
 * Reads ELF headers with plain stream reads, without loading the file. readElfSection reads the
 * 64-bit header, every section header and then the section-name string table, and returns the
 * bytes of the first section whose name matches and that occupies file space. elfMachine reads
 * only the identification bytes plus e_type and e_machine, which sit at the same offsets in 32-
 * and 64-bit files. otherMachineNote compares that machine with the one of the running executable.
 */
#include "runtime/ElfSection.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

bool readAt(std::ifstream& in, std::uint64_t offset, void* buffer, std::size_t size) {
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    // A seek or read past the end of the file leaves the count short, so the read reports false.
    return static_cast<std::size_t>(in.gcount()) == size;
}

std::optional<std::string> readBytes(std::ifstream& in, std::uint64_t offset, std::uint64_t size) {
    // Sizes above 16 MiB (1 << 24 bytes) are refused before any allocation.
    if (size > (1u << 24)) return std::nullopt;
    std::string bytes(size, '\0');
    if (!readAt(in, offset, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

bool isElf64(const Elf64_Ehdr& header) {
    // e_shstrndx below e_shnum keeps the name-table index inside the section array, and the
    // entry-size check lets that array be read as Elf64_Shdr records.
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr) &&
           header.e_shstrndx < header.e_shnum;
}

}  // namespace

std::optional<std::string> readElfSection(const std::filesystem::path& file,
                                          const std::string& sectionName) {
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in || !readAt(in, 0, &header, sizeof header) || !isElf64(header)) return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(in, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
        return std::nullopt;
    }
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    const auto nameTable = readBytes(in, names.sh_offset, names.sh_size);
    if (!nameTable) return std::nullopt;
    for (const Elf64_Shdr& section : sections) {
        // SHT_NOBITS sections have no bytes in the file, and a name offset past the table cannot
        // be read, so both kinds of section are skipped.
        if (section.sh_name >= nameTable->size() || section.sh_type == SHT_NOBITS) continue;
        if (std::strcmp(nameTable->c_str() + section.sh_name, sectionName.c_str()) == 0) {
            return readBytes(in, section.sh_offset, section.sh_size);
        }
    }
    return std::nullopt;
}

std::optional<unsigned> elfMachine(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[EI_NIDENT + 4]{};  // e_ident, e_type, e_machine: alike in both widths
    if (!in || !readAt(in, 0, header, sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0) {
        return std::nullopt;
    }
    const unsigned first = header[EI_NIDENT + 2];
    const unsigned second = header[EI_NIDENT + 3];
    // e_machine is two bytes, ordered by EI_DATA: little-endian bytes 0x3E 0x00 give 0x003E, that
    // is 62.
    return header[EI_DATA] == ELFDATA2MSB ? first << 8 | second : second << 8 | first;
}

std::string otherMachineNote(const std::filesystem::path& file) {
    const auto machine = elfMachine(file);
    const auto ours = elfMachine("/proc/self/exe");
    if (!machine || !ours || *machine == *ours) return {};
    return " (it is built for ELF machine " + std::to_string(*machine) + ", this system for " +
           std::to_string(*ours) + ")";
}
