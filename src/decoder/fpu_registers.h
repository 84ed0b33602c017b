#pragma once
// The register forms (mod 11) of the FPU escapes D8 to DF: the escape, the reg field and for
// some rows the r/m field select the instruction; the r/m field names the stack register.
#include <cstdint>

#include "decoder/text.h"

namespace zorbix {

// Appends the text of escape (D8 to DF) with the ModR/M byte modrm (mod 11). The instruction is
// always two bytes long.
void WriteFpuRegisterForm(TextOut& out, std::uint8_t escape, std::uint8_t modrm);

} // namespace zorbix
