#pragma once
// The settings file "orlenix5.ini": sections of key=value lines, looked up without regard to
// case. A missing or damaged file reads as defaults.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"
#include "base/log_font.h"

namespace zorbix {

// What the settings file gives at program start and what is kept across loads.
struct SettingsRecord {
    std::uint32_t FilterIndex = 1;
    bool RawBinary16BitChoice = false; // the raw-binary dialog's 16-bit box as the last load left it
    LogFont ViewLogFont;
    std::uint32_t FontDialogFlags = 195;
    std::string FontStyleText = "Regular";
    std::uint16_t FontType = 8192;
    // The next load's listing has cross-references and function banners (CrossReferences=1 in
    // the LISTING section, the default); 0 gives the classic listing.
    bool CrossReferences = true;
};

inline constexpr const char* SettingsFileName = "orlenix5.ini";

// $XDG_CONFIG_HOME/orlenix5.ini, else ~/.config/orlenix5.ini.
std::filesystem::path SettingsFilePath();

class IniFile {
  public:
    bool Load(const std::filesystem::path& path);
    // Writes a new file beside the old one and renames it over, so a failed write loses nothing.
    // False, with the reason in reason when given, when the file could not be written.
    bool Save(const std::filesystem::path& path, std::string* reason = nullptr) const;

    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          std::size_t maxLength) const;
    // A decimal number; the fallback when the key is missing or its value is no number.
    std::int32_t GetInt(std::string_view section, std::string_view key, std::int32_t fallback) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);

  private:
    struct Entry {
        std::string Key, Value;
    };
    struct Section {
        std::string Name;
        std::vector<Entry> Entries;
    };
    const std::string* Find(std::string_view section, std::string_view key) const;
    std::vector<Section> Sections_;
};

// Writes ini as the settings file; when it cannot be written, says so and why ("Error").
bool SaveSettings(const IniFile& ini, Host& host);

// Reads the filter index and the default font at program start.
void ReadStartupSettings(SettingsRecord& s, const IniFile& ini);
// Stores the current font as the new default (keys F1 to F17).
void StoreDefaultFont(const SettingsRecord& s, IniFile& ini);

} // namespace zorbix
