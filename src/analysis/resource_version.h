#pragma once
// The version resource: the fixed file and product versions and the key/value pairs of its
// string tables.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/resource_text.h"
#include "base/byte_reader.h"

namespace zorbix {

struct VersionString {
    std::u16string Table; // the table's language and code page, as "040904B0"
    std::u16string Key;
    std::u16string Value;
};

struct VersionInfo {
    bool HasFixed = false; // the fixed part is there, with its signature
    std::uint32_t FileVersionHigh = 0, FileVersionLow = 0;
    std::uint32_t ProductVersionHigh = 0, ProductVersionLow = 0;
    std::uint32_t FileFlags = 0, FileOs = 0, FileType = 0;
    std::vector<VersionString> Strings;
    std::vector<std::uint32_t> Translations; // language in the low half, code page in the high
};

// PE blocks have UTF-16 keys and a type word, NE blocks ANSI keys. False when a block runs past
// the data or the one it lies in; what was read before is kept.
bool DecodeVersion(const ByteReader& data, ResourceFormat format, VersionInfo& out);

} // namespace zorbix
