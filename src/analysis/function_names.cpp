#include "analysis/function_names.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "analysis/coff_symbols.h"
#include "analysis/pe_reader.h"
#include "demangle/demangle.h"

namespace zorbix {

namespace {

constexpr std::uint16_t MachineI386 = 0x14C;

// Lower ranks are trusted more.
enum class Source : std::uint8_t { Export, ExternalSymbol, StaticSymbol };

struct Candidate {
    std::uint32_t Address;
    Source From;
    std::uint32_t Order; // place in its table
    std::string_view Stored;
};

bool InExecutableObject(const ImageTables& image, std::uint32_t rva) {
    const int holder = FindPeObjectHolding(image, rva);
    return holder >= 0 && IsExecutableObject(image.ObjectTable[holder]);
}

void AddExports(const ImageTables& image, std::vector<Candidate>& out) {
    const std::size_t count =
        std::min<std::size_t>({image.ExportCount, image.ExportNames.size(), image.ExportAddresses.size()});
    for (std::uint32_t i = 0; i < count && out.size() < MaxFunctionNames; ++i) {
        const std::string& name = image.ExportNames[i];
        const std::uint32_t address = image.ExportAddresses[i];
        if (name.empty() || name == UnnamedExport || !InExecutableObject(image, address - image.ImageBase)) continue;
        out.push_back({address, Source::Export, i, name});
    }
}

void AddSymbols(const ImageTables& image, const std::vector<CoffFunctionSymbol>& symbols, std::vector<Candidate>& out) {
    const bool i386 = !image.IsPe32Plus && image.Machine == MachineI386;
    for (std::uint32_t i = 0; i < symbols.size() && out.size() < MaxFunctionNames; ++i) {
        std::string_view name = symbols[i].Name;
        // The i386 compilers write C names with "_" before them, and so Itanium names as "__Z".
        if (i386 && name.size() > 1 && name[0] == '_') name.remove_prefix(1);
        out.push_back({image.ImageBase + symbols[i].Rva,
                       symbols[i].External ? Source::ExternalSymbol : Source::StaticSymbol, i, name});
    }
}

// The text a name is shown as, with what is left of the budget for the C++ runtime's demangler.
class NameText {
  public:
    explicit NameText(bool demangle) : Demangle_(demangle) {}

    std::string operator()(const Candidate& c) {
        if (!Demangle_) return Printable(c.Stored);
        if (c.Stored.starts_with("_Z")) {
            if (std::optional<std::string> text =
                    DemangleItaniumName(c.Stored, std::min(MaxDemangledNameBound, Budget_))) {
                Budget_ -= std::min(Budget_, text->size());
                return Printable(*text);
            }
        }
        // Exports were demangled as the export table read them. Among symbols, "@" also begins
        // fastcall C names ("@name@8"), which the Borland form's "$" tells apart.
        if (c.From != Source::Export && c.Stored.starts_with('@') && c.Stored.find('$') != std::string_view::npos)
            return Printable(DemangleName(c.Stored));
        return Printable(c.Stored);
    }

  private:
    // The bytes outside printable ASCII as \u00XX, cut to MaxFunctionNameLength characters.
    static std::string Printable(std::string_view text) {
        std::string out;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            char piece[8] = {c, 0};
            if (byte < 0x20 || byte > 0x7E) std::snprintf(piece, sizeof piece, "\\u%04X", byte);
            const std::string_view p(piece);
            if (out.size() + p.size() > MaxFunctionNameLength) break;
            out += p;
        }
        return out;
    }

    bool Demangle_;
    std::size_t Budget_ = DemangledNamesBudget;
};

bool AddressBelow(const FunctionName& entry, std::uint32_t address) { return entry.Address < address; }

} // namespace

FunctionNames ReadFunctionNames(const InputData& in, const ImageTables& image) {
    const std::vector<CoffFunctionSymbol> symbols = ReadCoffFunctionSymbols(in, image);
    std::vector<Candidate> candidates;
    AddExports(image, candidates);
    AddSymbols(image, symbols, candidates);
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.Address, a.From, a.Order) < std::tie(b.Address, b.From, b.Order);
    });

    FunctionNames names;
    NameText text(image.DemangleNames);
    for (const Candidate& c : candidates)
        if (names.ByAddress.empty() || names.ByAddress.back().Address != c.Address)
            names.ByAddress.push_back({c.Address, text(c)});
    names.ByName.resize(names.ByAddress.size());
    for (std::uint32_t i = 0; i < names.ByName.size(); ++i)
        names.ByName[i] = i;
    std::stable_sort(names.ByName.begin(), names.ByName.end(), [&](std::uint32_t a, std::uint32_t b) {
        return names.ByAddress[a].Name < names.ByAddress[b].Name;
    });
    return names;
}

std::optional<FunctionName> FindFunctionByName(const FunctionNames& names, std::string_view text) {
    if (text.empty()) return std::nullopt;
    auto nameAt = [&](std::uint32_t position) -> std::string_view { return names.ByAddress[position].Name; };
    const auto first =
        std::lower_bound(names.ByName.begin(), names.ByName.end(), text,
                         [&](std::uint32_t position, std::string_view t) { return nameAt(position) < t; });
    if (first == names.ByName.end() || !nameAt(*first).starts_with(text)) return std::nullopt;
    if (nameAt(*first) != text) {
        // A beginning: the names after the first one of that name must not begin so too.
        const auto after =
            std::upper_bound(first, names.ByName.end(), nameAt(*first),
                             [&](std::string_view t, std::uint32_t position) { return t < nameAt(position); });
        if (after != names.ByName.end() && nameAt(*after).starts_with(text)) return std::nullopt;
    }
    return names.ByAddress[*first];
}

std::optional<std::string_view> FunctionNameCursor::At(std::uint32_t address) {
    const std::vector<FunctionName>& entries = Names_->ByAddress;
    if (Next_ > 0 && entries[Next_ - 1].Address >= address)
        Next_ = std::lower_bound(entries.begin(), entries.begin() + Next_, address, AddressBelow) - entries.begin();
    else if (Next_ < entries.size() && entries[Next_].Address < address)
        Next_ = std::lower_bound(entries.begin() + Next_ + 1, entries.end(), address, AddressBelow) - entries.begin();
    if (Next_ == entries.size() || entries[Next_].Address != address) return std::nullopt;
    return entries[Next_].Name;
}

} // namespace zorbix
