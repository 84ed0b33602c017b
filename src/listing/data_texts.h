#pragma once
// Texts in a program's data: where they may lie (every object of initialised data that the walk
// does not list as code, within the bytes the file holds for it, apart from the import, resource
// and relocation tables) and whether an address is the first byte of one. A text is at least 4
// characters of 32 to 125 ended by a zero byte, or at least 4 UTF-16LE units of such a character
// and a zero high byte ended by a zero unit; the byte or unit before its first is none of its
// characters (a character unit right after a byte other than zero ends an ASCII text instead).
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"

namespace zorbix {

// The bytes of one stretch of data.
struct TextRegion {
    std::uint32_t Start = 0; // the listing's address of its first byte (the RVA in a 64-bit image)
    std::uint32_t Size = 0;
    const std::uint8_t* Bytes = nullptr;
};

struct DataTexts {
    DataTexts() = default;
    DataTexts(DataTexts&&) = default;
    DataTexts& operator=(DataTexts&&) = default;
    DataTexts(const DataTexts&) = delete; // the regions point into Copies

    std::vector<TextRegion> Regions; // ascending, none overlapping another
    // The bytes of objects that the walk's code buffer does not hold, read for the walk.
    std::vector<std::vector<std::uint8_t>> Copies;
};

// The regions of a PE or PE32+ image (none for other files); code holds codeBytes bytes of the
// file from image.CodeFileOffset on, from which regions take their bytes where it holds them.
DataTexts FindDataTexts(const InputData& in, const ImageTables& image, const std::uint8_t* code,
                        std::uint64_t codeBytes);

enum class TextKind : std::uint8_t { None, Ascii, Wide };

// What an address was found to be: nothing, or the first byte of a text of Length characters.
struct TextVerdict {
    std::uint64_t Address = UINT64_MAX;  // none asked yet
    const std::uint8_t* Bytes = nullptr; // the text's first byte
    std::uint32_t Length = 0;
    TextKind Kind = TextKind::None;
};

// What a walk has found of the data: the ends of the long texts by the address of their first
// byte, ASCII and wide, so that each long run of characters is scanned once, and the verdicts
// of the addresses asked about lately, by address, as code names the same texts and the same
// constants again and again.
struct TextRunCache {
    std::unordered_map<std::uint64_t, std::uint64_t> Ends[2];
    std::array<TextVerdict, 1024> Verdicts{};
};

struct FoundText {
    TextKind Kind = TextKind::None;
    std::size_t Length = 0; // characters given, at most room
};

// Whether address is the first byte of a text; its first characters, up to room, go to out.
// Reads only the bytes of the text and the two before it.
FoundText TextAt(const DataTexts& texts, TextRunCache& runs, std::uint64_t address, char* out, std::size_t room);

} // namespace zorbix
