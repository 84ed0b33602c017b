#pragma once
// Texts of the program window itself.
#include "app/version.h"

namespace zorbix {

inline constexpr const char* ApplicationName = "ORLENIX";
inline constexpr const char* ProgramVersionText = ZORBIX_VERSION;
// The program's name as the window's caption gives it, the About box too.
inline constexpr const char* ProgramNameText = "Halvex Orlenix";
// With ProgramVersionText; begins with ProgramNameText.
inline constexpr const char* FrameCaptionFormat = "Halvex Orlenix Ver %s Windows Program Disassembler";
inline constexpr const char* StartStatusText = "Select a File for Disassembly";

} // namespace zorbix
