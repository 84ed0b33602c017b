#pragma once
// Names of the functions that 16-bit system modules export by ordinal, read from the module
// files themselves, in the folders the load names (the Wine system folder and the input's).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "listing/walk_state.h"

namespace zorbix {

inline constexpr std::size_t SystemModuleNameSlots = 2100;
inline constexpr std::size_t SystemModuleNameLength = 44;

// $WINEPREFIX/drive_c/windows/system32, else ~/.wine/drive_c/windows/system32.
std::filesystem::path SystemDirectory();

// Fills SystemModuleNames from the resident and nonresident name tables of the module file, found
// in the first of folders that holds it. False when the file cannot be found or read; the owner
// mark is cleared either way.
bool LoadSystemModuleNames(WalkState& walk, bool demangle, const std::string& fileName,
                           const std::vector<std::string>& folders);

} // namespace zorbix
