#pragma once
// Texts and ids as resources hold them: UTF-16 in PE images, ANSI bytes in NE images, and the
// name-or-number fields of both. Every text is kept as UTF-16, whatever the file held.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_reader.h"

namespace zorbix {

// A resource type, a resource's name, or a template field that names a menu, a window class or
// a control's text: a number, or a text where the file gives one.
struct ResourceId {
    std::uint16_t Number = 0;
    bool HasName = false;
    std::u16string Name; // when HasName; empty for a field that names nothing

    friend bool operator==(const ResourceId&, const ResourceId&) = default;
};

inline ResourceId NumberedId(std::uint16_t number) { return ResourceId{number, false, {}}; }
inline ResourceId NamedId(std::u16string name) { return ResourceId{0, true, std::move(name)}; }

// Whether a resource's texts are UTF-16 (PE) or ANSI bytes (NE).
enum class ResourceFormat : std::uint8_t { Pe, Ne };

// The UTF-16 text of ANSI bytes, taken in the Western Windows code page.
std::u16string AnsiText(std::string_view bytes);
// The UTF-16 text of UTF-8 bytes (a byte order mark dropped); bytes that do not form a
// character become U+FFFD.
std::u16string Utf8Text(std::string_view bytes);

// Zero-terminated texts at `at`, which moves past the terminator. A text that the data ends
// before its terminator keeps what there is, and the read answers false.
bool ReadWideText(const ByteReader& r, std::uint64_t& at, std::u16string& out);
bool ReadAnsiText(const ByteReader& r, std::uint64_t& at, std::u16string& out);
bool ReadText(const ByteReader& r, ResourceFormat format, std::uint64_t& at, std::u16string& out);

// count UTF-16 units at `at`; false, and nothing taken, when the data does not hold them.
bool ReadCountedWideText(const ByteReader& r, std::uint64_t at, std::uint64_t count, std::u16string& out);

// A template's name-or-number field. PE: 0x0000 (nothing), 0xFFFF and a number, or a UTF-16
// text. NE: 0x00 (nothing), 0xFF and a number, or an ANSI text.
bool ReadNameOrNumber(const ByteReader& r, ResourceFormat format, std::uint64_t& at, ResourceId& out);

} // namespace zorbix
