#include "listing/system_modules.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "analysis/ne_name_table.h"
#include "base/byte_reader.h"
#include "base/regular_file.h"
#include "demangle/demangle.h"

namespace zorbix {

namespace {

// A name in a module file is cut to 45 characters before it is kept; it fits its slot then.
constexpr std::size_t ModuleNameReadLength = 45;

// Reads one name table of the module file into the name slots; entries counts those read from
// both tables.
void ReadNameTable(WalkState& walk, bool demangle, const ByteReader& file, std::uint64_t at, std::size_t& entries) {
    ReadNeNameTable(file, at, [&](std::string_view name, std::uint16_t ordinal) {
        if (entries >= SystemModuleNameSlots) return false;
        ++entries;
        if (ordinal < SystemModuleNameSlots)
            walk.SystemModuleNames[ordinal] =
                StoredName(name.substr(0, ModuleNameReadLength), demangle, SystemModuleNameLength);
        return true;
    });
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

bool LoadSystemModuleNames(WalkState& walk, bool demangle, const std::string& fileName,
                           const std::vector<std::string>& folders) {
    walk.SystemModuleNamesOwner = -1;
    // Module names come in upper case from the file; on a case-sensitive disk try lower case too.
    std::string lower = fileName;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only a regular file: a FIFO of the name would hold the walk for ever.
    std::optional<std::string> bytes;
    for (const std::filesystem::path dir : folders) {
        for (const std::string& name : {fileName, lower})
            if ((bytes = ReadRegularFileHead((dir / name).string(), SystemModuleBufferSize))) break;
        if (bytes) break;
    }
    if (!bytes) return false;
    const ByteReader file{reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()};

    const std::uint16_t header = file.U16Or(0x3C);
    const std::uint64_t resident = header + std::uint64_t{file.U16Or(header + 0x26u)};
    const std::uint64_t nonresident = file.U16Or(header + 0x2Cu);
    walk.SystemModuleNames.assign(SystemModuleNameSlots, std::string());
    std::size_t entries = 0;
    ReadNameTable(walk, demangle, file, resident, entries);
    if (nonresident != resident) ReadNameTable(walk, demangle, file, nonresident, entries);
    return true;
}

} // namespace zorbix
