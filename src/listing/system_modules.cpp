#include "listing/system_modules.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/byte_reader.h"
#include "demangle/demangle.h"

namespace zorbix {

namespace {

// Reads one name table: length byte, name, ordinal; a zero length ends it.
void ReadNameTable(DisassemblyState& s, const ByteReader& file, std::uint64_t at, std::size_t& entries) {
    std::string name;
    while (entries < SystemModuleNameSlots) {
        std::uint8_t length;
        if (!file.U8(at, length) || length == 0) return;
        std::uint16_t ordinal;
        if (!file.PascalText(at, 45, name) || !file.U16(at + 1 + length, ordinal)) return;
        at += 1u + length + 2u;
        ++entries;
        if (ordinal < SystemModuleNameSlots)
            s.SystemModuleNames[ordinal] = StoredName(name, s.DemangleNames, SystemModuleNameLength);
    }
}

} // namespace

std::filesystem::path SystemDirectory() {
    const char* prefix = std::getenv("WINEPREFIX");
    std::filesystem::path base;
    if (prefix && *prefix) {
        base = prefix;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".wine";
    }
    return base / "drive_c" / "windows" / "system32";
}

bool LoadSystemModuleNames(DisassemblyState& s, const std::string& fileName) {
    s.SystemModuleNamesOwner = -1;
    // Module names come in upper case from the file; on a case-sensitive disk try lower case too.
    std::string lower = fileName;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::ifstream in;
    for (const std::filesystem::path& dir : {SystemDirectory(), std::filesystem::current_path()}) {
        for (const std::string& name : {fileName, lower}) {
            in.open(dir / name, std::ios::binary);
            if (in) break;
            in.clear();
        }
        if (in.is_open()) break;
    }
    if (!in.is_open()) return false;
    std::vector<std::uint8_t> buffer(SystemModuleBufferSize);
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    buffer.resize(static_cast<std::size_t>(in.gcount()));
    const ByteReader file{buffer.data(), buffer.size()};

    const std::uint16_t header = file.U16Or(0x3C);
    const std::uint64_t resident = header + std::uint64_t{file.U16Or(header + 0x26u)};
    const std::uint64_t nonresident = file.U16Or(header + 0x2Cu);
    s.SystemModuleNames.assign(SystemModuleNameSlots, std::string());
    std::size_t entries = 0;
    ReadNameTable(s, file, resident, entries);
    if (nonresident != resident) ReadNameTable(s, file, nonresident, entries);
    return true;
}

} // namespace zorbix
