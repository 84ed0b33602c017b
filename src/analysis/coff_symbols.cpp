#include "analysis/coff_symbols.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "analysis/pe_reader.h"
#include "base/byte_reader.h"

namespace zorbix {

namespace {

// From the start of the new header ("PE" signature): PointerToSymbolTable, then NumberOfSymbols.
constexpr std::uint64_t SymbolTableFields = 0x0C;
constexpr std::uint32_t SymbolSize = 18;
constexpr std::uint32_t SymbolsPerRead = 4096;
constexpr std::uint32_t ShortNameSize = 8;
// The type's derived-type bits say "function" whatever its base type.
constexpr std::uint16_t DerivedTypeMask = 0x30;
constexpr std::uint16_t DerivedFunction = 0x20;
constexpr std::uint8_t ExternalClass = 2;
constexpr std::uint8_t StaticClass = 3;
// The string table begins with its own size, so no name lies in its first 4 bytes.
constexpr std::uint32_t StringTableSizeField = 4;

// The symbol records the file holds, read a block at a time as the scan moves on.
class SymbolRecords {
  public:
    SymbolRecords(const InputData& in, std::uint64_t offset, std::uint64_t count)
        : In_(in), Offset_(offset), Count_(count), Block_(std::size_t{SymbolsPerRead} * SymbolSize) {}

    std::uint64_t Count() const { return Count_; }
    // Record index; empty past the records read.
    ByteReader At(std::uint64_t index) {
        if (index < First_ || index - First_ >= Held_) {
            const std::uint64_t want = std::min<std::uint64_t>(SymbolsPerRead, Count_ - std::min(index, Count_));
            First_ = index;
            Held_ = ReadInputInto(In_, Offset_ + index * SymbolSize, std::span(Block_.data(), want * SymbolSize)) /
                    SymbolSize;
        }
        if (index - First_ >= Held_) return {};
        return ByteReader{Block_.data() + (index - First_) * SymbolSize, SymbolSize};
    }

  private:
    const InputData& In_;
    std::uint64_t Offset_, Count_;
    std::vector<std::uint8_t> Block_;
    std::uint64_t First_ = 0, Held_ = 0;
};

// The fixed fields of a symbol record, after its 8 name bytes.
struct SymbolFields {
    std::uint32_t Value = 0;
    std::int16_t Section = 0; // from 1; 0 is undefined, the negative ones absolute or debugging
    std::uint16_t Type = 0;
    std::uint8_t StorageClass = 0;
    std::uint8_t AuxCount = 0; // auxiliary records that follow this one
};

SymbolFields ReadFields(const ByteReader& record) {
    SymbolFields f{record.U32Or(8), static_cast<std::int16_t>(record.U16Or(12)), record.U16Or(14)};
    record.U8(16, f.StorageClass);
    record.U8(17, f.AuxCount);
    return f;
}

// The RVA of a function symbol in an executable object; nothing for any other symbol.
std::optional<std::uint32_t> FunctionRva(const ImageTables& image, const SymbolFields& f) {
    if ((f.Type & DerivedTypeMask) != DerivedFunction) return {};
    if (f.StorageClass != ExternalClass && f.StorageClass != StaticClass) return {};
    if (f.Section < 1 || f.Section > image.ObjectCount) return {};
    const ObjectEntry& o = image.ObjectTable[f.Section - 1];
    if (!IsExecutableObject(o) || f.Value >= std::max(o.VirtualSize, o.RawSize)) return {};
    if (std::uint64_t{o.Rva} + f.Value > UINT32_MAX) return {};
    return o.Rva + f.Value;
}

// A function symbol whose name may still lie in the string table.
struct FoundSymbol {
    CoffFunctionSymbol Symbol;
    std::optional<std::uint32_t> NameOffset; // set: a long name, at this offset of the string table
};

// A name whose first 4 bytes are zero is a long one: the next 4 give its string table offset.
FoundSymbol ReadSymbol(const ByteReader& record, const SymbolFields& f, std::uint32_t rva) {
    FoundSymbol found{{rva, f.StorageClass == ExternalClass, {}}, std::nullopt};
    const std::uint8_t* name = nullptr;
    if (record.U32Or(0) == 0)
        found.NameOffset = record.U32Or(4);
    else if (record.Bytes(0, ShortNameSize, name))
        found.Symbol.Name.assign(reinterpret_cast<const char*>(name),
                                 strnlen(reinterpret_cast<const char*>(name), ShortNameSize));
    return found;
}

// Function symbols in table order; the auxiliary records after each symbol are stepped over.
std::vector<FoundSymbol> ScanSymbols(const ImageTables& image, SymbolRecords& records) {
    std::vector<FoundSymbol> found;
    std::uint64_t i = 0;
    while (i < records.Count() && found.size() < MaxFunctionNames) {
        const ByteReader record = records.At(i);
        if (record.Size == 0) break;
        const SymbolFields f = ReadFields(record);
        if (const std::optional<std::uint32_t> rva = FunctionRva(image, f))
            found.push_back(ReadSymbol(record, f, *rva));
        i += 1 + std::uint64_t{f.AuxCount};
    }
    return found;
}

// The string table at offset, as far as the file holds it and at most MaxSymbolStringTableSize
// bytes; empty when there is none.
std::vector<std::uint8_t> ReadStringTable(const InputData& in, std::uint64_t offset) {
    std::array<std::uint8_t, StringTableSizeField> sizeField{};
    if (offset >= in.InputFileSize || ReadInputInto(in, offset, sizeField) != sizeField.size()) return {};
    const std::uint32_t declared = ByteReader{sizeField.data(), sizeField.size()}.U32Or(0);
    if (declared <= StringTableSizeField) return {};
    std::vector<std::uint8_t> table(
        std::min<std::uint64_t>({declared, in.InputFileSize - offset, MaxSymbolStringTableSize}));
    table.resize(ReadInputInto(in, offset, table));
    return table;
}

// The zero-terminated name at offset of the string table. Nothing when the offset lies outside
// the names or no zero ends the name before the table does; a name longer than
// MaxSymbolNameLength is cut there.
std::optional<std::string> LongName(const std::vector<std::uint8_t>& strings, std::uint32_t offset) {
    if (offset < StringTableSizeField || offset >= strings.size()) return {};
    const std::size_t left = strings.size() - offset;
    const std::size_t room = std::min(left, MaxSymbolNameLength);
    const auto* name = reinterpret_cast<const char*>(strings.data() + offset);
    const std::size_t length = strnlen(name, room);
    if (length == room && left <= MaxSymbolNameLength) return {};
    return std::string(name, length);
}

} // namespace

std::vector<CoffFunctionSymbol> ReadCoffFunctionSymbols(const InputData& in, const ImageTables& image) {
    std::array<std::uint8_t, 8> fields{};
    if (ReadInputInto(in, std::uint64_t{image.NewHeaderOffset} + SymbolTableFields, fields) != fields.size()) return {};
    const ByteReader header{fields.data(), fields.size()};
    const std::uint64_t tableOffset = header.U32Or(0), declared = header.U32Or(4);
    if (tableOffset == 0 || declared == 0 || tableOffset >= in.InputFileSize) return {};

    SymbolRecords records(in, tableOffset, std::min(declared, (in.InputFileSize - tableOffset) / SymbolSize));
    std::vector<FoundSymbol> found = ScanSymbols(image, records);
    // The string table follows all the symbols the header counts, whether the file holds them or not.
    const std::vector<std::uint8_t> strings = ReadStringTable(in, tableOffset + declared * SymbolSize);

    std::vector<CoffFunctionSymbol> symbols;
    symbols.reserve(found.size());
    for (FoundSymbol& f : found) {
        if (f.NameOffset) {
            std::optional<std::string> name = LongName(strings, *f.NameOffset);
            if (!name) continue;
            f.Symbol.Name = std::move(*name);
        }
        if (!f.Symbol.Name.empty()) symbols.push_back(std::move(f.Symbol));
    }
    return symbols;
}

} // namespace zorbix
