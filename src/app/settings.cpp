#include "app/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/regular_file.h"
#include "base/replacement_file.h"
#include "base/text_cut.h"

namespace zorbix {

namespace {

// Compares without regard to case for ASCII letters only, independent of the locale; other bytes
// must match exactly. Section and key names are matched this way, values are not.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

// Reading and storing share this name so that both use the same section.
constexpr const char* FontSection = "DEFAULT FONT";

constexpr std::size_t MaxSettingsFileBytes = 1 << 20;
constexpr std::size_t MaxSettingsLineLength = 4096; // longer lines are cut

} // namespace

std::filesystem::path SettingsFilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An empty variable counts as unset. Without XDG_CONFIG_HOME the path is HOME/.config/ and the
    // file name, and without HOME it starts at the current directory.
    if (xdg && *xdg) return std::filesystem::path(xdg) / SettingsFileName;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / SettingsFileName;
}

bool IniFile::Load(const std::filesystem::path& path) {
    Sections_.clear();
    // A settings file is a few hundred bytes: what lies past the bound is no setting of ours, and
    // a FIFO or device (a link to /dev/zero) is refused at once, so that the defaults hold.
    const std::optional<std::string> text = ReadRegularFileHead(path.string(), MaxSettingsFileBytes);
    if (!text) return false;
    Section* current = nullptr;
    for (std::string_view rest = *text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, std::min(end, MaxSettingsLineLength));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                current = nullptr; // a damaged section header: skip its lines
                continue;
            }
            Sections_.push_back(Section{std::string(Trim(line.substr(1, close - 1))), {}});
            current = &Sections_.back();
            continue;
        }
        std::size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        current->Entries.push_back(
            Entry{std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
    }
    return true;
}

bool IniFile::Save(const std::filesystem::path& path, std::string* reason) const {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::string text;
    for (const Section& section : Sections_) {
        text += '[' + section.Name + "]\n";
        for (const Entry& e : section.Entries)
            text += e.Key + '=' + e.Value + '\n';
    }
    // Written as every file of the program is: beside the file, renamed onto it when complete
    // (through a link to the file it names), synced first, so that neither a full disk nor a
    // crash leaves half a settings file.
    ReplacementFile file;
    TargetProblem problem;
    if (!file.Create(path.string(), problem)) {
        if (reason) *reason = problem.Reason();
        return false;
    }
    if (file.WriteAt(text.data(), text.size(), 0) && file.Commit(true)) return true;
    if (reason) *reason = std::strerror(file.Error());
    return false;
}

bool SaveSettings(const IniFile& ini, Host& host) {
    const std::string path = SettingsFilePath().string();
    std::string reason;
    if (ini.Save(path, &reason)) return true;
    host.Failure("Error", "Could Not Save the Settings to " + path, path, reason);
    return false;
}

// The pointer leads into Sections_ and holds only until the next Load or Set, which may move or
// replace the text. Null means that the key is absent.
const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
    for (const Section& s : Sections_) {
        if (!SameText(s.Name, section)) continue;
        for (const Entry& e : s.Entries)
            if (SameText(e.Key, key)) return &e.Value;
    }
    return nullptr;
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view fallback,
                               std::size_t maxLength) const {
    const std::string* value = Find(section, key);
    // The length limit applies to the fallback too. A key stored with an empty value gives an
    // empty text, not the fallback, unlike in GetInt.
    return std::string(CutText(value ? std::string_view(*value) : fallback, maxLength));
}

std::int32_t IniFile::GetInt(std::string_view section, std::string_view key, std::int32_t fallback) const {
    const std::string* value = Find(section, key);
    if (!value || value->empty()) return fallback;
    char* end = nullptr;
    // Reads leading digits and ignores what follows, so "12abc" gives 12, while text without a
    // number gives the fallback. The conversion keeps the low 32 bits: "4294967285" is 0xFFFFFFF5
    // and comes back as -11.
    long long v = std::strtoll(value->c_str(), &end, 10);
    if (end == value->c_str()) return fallback;
    // Values are 32-bit words: "%lu" of a negative height reads back as that height.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    Section* target = nullptr;
    for (Section& s : Sections_)
        if (SameText(s.Name, section)) target = &s;
    if (!target) {
        // The pointer is taken after the insertion, since a growing vector may move its sections.
        Sections_.push_back(Section{std::string(section), {}});
        target = &Sections_.back();
    }
    // An existing entry is replaced in place and keeps its position and the spelling of its key; a
    // new key goes to the end of the section.
    for (Entry& e : target->Entries)
        if (SameText(e.Key, key)) {
            e.Value = value;
            return;
        }
    target->Entries.push_back(Entry{std::string(key), std::string(value)});
}

namespace {

// The numeric keys of the font section: their defaults and the fields they fill. The 8-bit
// fields take the low 8 bits of the number; F1 holds the negated height, and 0 reads as the
// default.
struct FontNumber {
    // Key and Default are what ReadStartupSettings looks up. Get returns 64 bits so that negating
    // the lowest 32-bit height does not overflow; Set takes the 32-bit word from the file.
    const char* Key;
    std::int32_t Default;
    std::int64_t (*Get)(const SettingsRecord&);
    void (*Set)(SettingsRecord&, std::int32_t);
};

using U8 = std::uint8_t;
const FontNumber FontNumbers[] = {
    {"F1", 11, [](const SettingsRecord& s) -> std::int64_t { return -std::int64_t{s.ViewLogFont.Height}; },
     [](SettingsRecord& s, std::int32_t v) {
         // Negated in unsigned arithmetic, so that the most negative height reads as itself, then
         // held within the font dialog's sizes, its sign kept.
         const auto height = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v != 0 ? v : 11));
         s.ViewLogFont.Height = std::clamp(height, -MaxFontPixelHeight, MaxFontPixelHeight);
     }},
    {"F2", 0, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.Width; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.Width = v; }},
    {"F3", 0, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.Escapement; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.Escapement = v; }},
    {"F4", 0, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.Orientation; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.Orientation = v; }},
    {"F5", 400, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.Weight; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.Weight = std::min(v, MaxFontWeight); }},
    {"F6", 0, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.Italic; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.Italic = static_cast<U8>(v); }},
    {"F7", 0, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.Underline; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.Underline = static_cast<U8>(v); }},
    {"F8", 0, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.StrikeOut; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.StrikeOut = static_cast<U8>(v); }},
    {"F9", 0, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.CharSet; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.CharSet = static_cast<U8>(v); }},
    {"F10", 3, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.OutPrecision; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.OutPrecision = static_cast<U8>(v); }},
    {"F11", 2, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.ClipPrecision; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.ClipPrecision = static_cast<U8>(v); }},
    {"F12", 1, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.Quality; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.Quality = static_cast<U8>(v); }},
    {"F13", 49, [](const SettingsRecord& s) -> std::int64_t { return s.ViewLogFont.PitchAndFamily; },
     [](SettingsRecord& s, std::int32_t v) { s.ViewLogFont.PitchAndFamily = static_cast<U8>(v); }},
    {"F14", 195, [](const SettingsRecord& s) -> std::int64_t { return s.FontDialogFlags; },
     [](SettingsRecord& s, std::int32_t v) { s.FontDialogFlags = static_cast<std::uint32_t>(v); }},
    {"F17", 8192, [](const SettingsRecord& s) -> std::int64_t { return s.FontType; },
     [](SettingsRecord& s, std::int32_t v) { s.FontType = static_cast<std::uint16_t>(v); }},
};

// Compares the characters, as equal keys need not share one pointer. An unknown key would give the
// F1 row, so callers must pass keys that are in the table.
const FontNumber& FontKey(const char* key) {
    for (const FontNumber& n : FontNumbers)
        if (std::strcmp(n.Key, key) == 0) return n;
    return FontNumbers[0];
}

} // namespace

void ReadStartupSettings(SettingsRecord& s, const IniFile& ini) {
    s.FilterIndex = static_cast<std::uint32_t>(ini.GetInt("FILE FILTER", "Filter", 1));
    for (const FontNumber& n : FontNumbers)
        n.Set(s, ini.GetInt(FontSection, n.Key, n.Default));
    s.ViewLogFont.FaceName = ini.GetString(FontSection, "F15", "Courier New", 31);
    s.FontStyleText = ini.GetString(FontSection, "F16", "Regular", 31);
    s.CrossReferences = ini.GetInt("LISTING", "CrossReferences", 1) != 0;
}

void StoreDefaultFont(const SettingsRecord& s, IniFile& ini) {
    // In the order F1 to F17, as "%lu" of the 32-bit value.
    auto number = [&](const char* key) {
        // The cast to 32 unsigned bits turns a negative number into its large positive form, which
        // GetInt turns back when reading.
        ini.Set(FontSection, key, std::to_string(static_cast<std::uint32_t>(FontKey(key).Get(s))));
    };
    for (const char* key : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14"})
        number(key);
    ini.Set(FontSection, "F15", s.ViewLogFont.FaceName);
    ini.Set(FontSection, "F16", s.FontStyleText);
    // Written last, after the two text keys, to keep the order of a newly made section; keys that
    // already exist stay where they are.
    number("F17");
}

} // namespace zorbix
