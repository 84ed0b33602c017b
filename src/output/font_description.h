#pragma once
// The view font between its description and the font dialog, and the default font in the
// settings file.
#include <cstdint>

#include "app/settings.h"
#include "base/host.h"

namespace zorbix {

// Font dialog flags that change what the dialog offers.
inline constexpr std::uint32_t FontDialogUseStyle = 0x80;
inline constexpr std::uint32_t FontDialogFixedPitchOnly = 0x4000;
inline constexpr std::size_t FontNameRoom = 31; // face and style names, in bytes

// The dialog's start: the view font, its height in points through the screen's resolution.
FontDialogData FontDialogFor(const SettingsRecord& s, std::uint32_t screenDpi);
// Takes back what the dialog edits: face, height, weight, italic, underline, strike-out and the
// style name. Every other field of the description keeps its value.
void ApplyFontDialog(SettingsRecord& s, const FontDialogData& d, std::uint32_t screenDpi);

// Stores the view font as the default font (keys F1 to F17) in the settings file, read again
// first so that what was written there since the start stays. False, with the user told why,
// when it cannot be written.
bool SaveDefaultFont(const SettingsRecord& s, Host& host);

} // namespace zorbix
