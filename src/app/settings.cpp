#include "app/settings.h"

#include <cstdlib>
#include <fstream>

namespace zorbix {

namespace {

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
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return t;
}

constexpr const char* FontSection = "DEFAULT FONT";

} // namespace

std::filesystem::path SettingsFilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / SettingsFileName;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / SettingsFileName;
}

bool IniFile::Load(const std::filesystem::path& path) {
    Sections_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string raw;
    Section* current = nullptr;
    while (std::getline(in, raw)) {
        std::string_view line = Trim(raw);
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
        current->Entries.push_back(Entry{std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
    }
    return true;
}

bool IniFile::Save(const std::filesystem::path& path) const {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path temp = path;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const Section& section : Sections_) {
            out << '[' << section.Name << "]\n";
            for (const Entry& e : section.Entries) out << e.Key << '=' << e.Value << '\n';
        }
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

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
    std::string out(value ? std::string_view(*value) : fallback);
    if (out.size() > maxLength) out.resize(maxLength);
    return out;
}

std::int32_t IniFile::GetInt(std::string_view section, std::string_view key, std::int32_t fallback) const {
    const std::string* value = Find(section, key);
    if (!value || value->empty()) return fallback;
    char* end = nullptr;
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
        Sections_.push_back(Section{std::string(section), {}});
        target = &Sections_.back();
    }
    for (Entry& e : target->Entries)
        if (SameText(e.Key, key)) {
            e.Value = value;
            return;
        }
    target->Entries.push_back(Entry{std::string(key), std::string(value)});
}

void ReadStartupSettings(DisassemblyState& s, const IniFile& ini) {
    s.FilterIndex = static_cast<std::uint32_t>(ini.GetInt("FILE FILTER", "Filter", 1));
    LogFont& f = s.ViewLogFont;
    auto byte = [&](const char* key, int fallback) {
        return static_cast<std::uint8_t>(ini.GetInt(FontSection, key, fallback));
    };
    f.Height = -ini.GetInt(FontSection, "F1", 11);
    f.Width = ini.GetInt(FontSection, "F2", 0);
    f.Escapement = ini.GetInt(FontSection, "F3", 0);
    f.Orientation = ini.GetInt(FontSection, "F4", 0);
    f.Weight = ini.GetInt(FontSection, "F5", 400);
    f.Italic = byte("F6", 0);
    f.Underline = byte("F7", 0);
    f.StrikeOut = byte("F8", 0);
    f.CharSet = byte("F9", 0);
    f.OutPrecision = byte("F10", 3);
    f.ClipPrecision = byte("F11", 2);
    f.Quality = byte("F12", 1);
    f.PitchAndFamily = byte("F13", 49);
    s.FontDialogFlags = static_cast<std::uint32_t>(ini.GetInt(FontSection, "F14", 195));
    f.FaceName = ini.GetString(FontSection, "F15", "Courier New", 31);
    s.FontStyleText = ini.GetString(FontSection, "F16", "Regular", 31);
    s.FontType = static_cast<std::uint16_t>(ini.GetInt(FontSection, "F17", 8192));
}

void StoreDefaultFont(const DisassemblyState& s, IniFile& ini) {
    const LogFont& f = s.ViewLogFont;
    auto number = [&](const char* key, std::int64_t v) {
        ini.Set(FontSection, key, std::to_string(static_cast<std::uint32_t>(v)));
    };
    number("F1", -static_cast<std::int64_t>(f.Height));
    number("F2", f.Width);
    number("F3", f.Escapement);
    number("F4", f.Orientation);
    number("F5", f.Weight);
    number("F6", f.Italic);
    number("F7", f.Underline);
    number("F8", f.StrikeOut);
    number("F9", f.CharSet);
    number("F10", f.OutPrecision);
    number("F11", f.ClipPrecision);
    number("F12", f.Quality);
    number("F13", f.PitchAndFamily);
    number("F14", s.FontDialogFlags);
    ini.Set(FontSection, "F15", f.FaceName);
    ini.Set(FontSection, "F16", s.FontStyleText);
    number("F17", s.FontType);
}

} // namespace zorbix
