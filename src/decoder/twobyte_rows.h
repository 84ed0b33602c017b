#pragma once
// The rows of the two-byte map behind 0F as data, shared by the handler sets: each set's 0F
// handler starts from TwoByteMap32 and changes the rows its kind of code reads otherwise.
#include <array>
#include <cstdint>
#include <string_view>

namespace zorbix {

enum class TwoByteForm : std::uint8_t {
    Undefined,   // "db 0f", the 0F byte alone
    Fixed,       // Text, two bytes
    RmReg8,      // Text r/m, reg: byte pair
    RmRegV,      // Text r/m, reg: word pair
    RegRmV,      // Text reg, r/m: word pair
    System,      // the system group decides by the reg field
    FromSpecial, // "mov r32, " Text and the reg field as one hex digit
    ToSpecial,   // "mov " Text, the reg field as one hex digit, ", r32"
    NearBranch,  // Text and the target: rel32, or in 16-bit code rel16 without 66h
    Setcc,       // Text and the byte operand in its keyword form
    SetccBare,   // Text and the byte operand without a keyword
    ShiftImm8,   // Text r/m, reg, count "%02X"
    ShiftCl,     // Text r/m, reg, cl
    Bswap,       // "bswap " and the register of the second byte's low three bits
    Movzx,       // Text reg, r/m, the source a byte (B6) or a word (B7) of its own width
};

struct SystemGroupRow {
    std::array<std::string_view, 8> Mnemonics; // empty: undefined reg field
    std::uint8_t OperandWidthRegs;             // reg fields (as bits) whose register operand
                                               // has the operand width rather than 16 bits
    std::uint8_t MemoryOnlyRegs = 0;           // reg fields whose register forms are other
                                               // instructions (xgetbv, rdtscp, ...)
};

struct TwoByteRow {
    TwoByteForm Form = TwoByteForm::Undefined;
    std::string_view Text = {};
    const SystemGroupRow* Group = nullptr;
};

inline constexpr SystemGroupRow System00 = {{"sldt ", "str ", "lldt ", "ltr ", "verr ", "verw ", "", ""},
                                            (1 << 0) | (1 << 1)};
inline constexpr SystemGroupRow System01 = {
    {"sgdt ", "sidt ", "lgdt ", "lidt ", "smsw ", "invlpg ", "lmsw ", "invlpg "},
    1 << 4,
    0xFF & ~((1 << 4) | (1 << 6))};

inline constexpr std::array<std::string_view, 16> JccMnemonics = {"jo ",  "jno ", "jb ",  "jnb ", "je ", "jne ",
                                                                  "jbe ", "ja ",  "js ",  "jns ", "jp ", "jnp ",
                                                                  "jl ",  "jnl ", "jle ", "jg "};
inline constexpr std::array<std::string_view, 16> SetccMnemonics = {
    "seto ", "setno ", "setb ", "setnb ", "sete ", "setne ", "setbe ", "seta ",
    "sets ", "setns ", "setp ", "setnp ", "setl ", "setnl ", "setle ", "setg "};

// Every second byte not named here is undefined.
inline constexpr std::array<TwoByteRow, 256> TwoByteMap32 = [] {
    std::array<TwoByteRow, 256> m{};
    using T = TwoByteForm;
    m[0x00] = {T::System, {}, &System00};
    m[0x01] = {T::System, {}, &System01};
    m[0x02] = {T::RegRmV, "lar "};
    m[0x03] = {T::RegRmV, "lsl "};
    m[0x05] = {T::Fixed, "loadall"};
    m[0x06] = {T::Fixed, "clts"};
    m[0x08] = {T::Fixed, "invd"};
    m[0x09] = {T::Fixed, "wbinvd"};
    m[0x20] = {T::FromSpecial, "cr"};
    m[0x21] = {T::FromSpecial, "dr"};
    m[0x22] = {T::ToSpecial, "cr"};
    m[0x23] = {T::ToSpecial, "dr"};
    m[0x24] = {T::FromSpecial, "tr"};
    m[0x26] = {T::ToSpecial, "tr"};
    for (unsigned i = 0; i < 16; ++i) {
        m[0x80 + i] = {T::NearBranch, JccMnemonics[i]};
        m[0x90 + i] = {T::Setcc, SetccMnemonics[i]};
    }
    m[0xA0] = {T::Fixed, "push fs"};
    m[0xA1] = {T::Fixed, "pop fs"};
    m[0xA3] = {T::RmRegV, "bt "};
    m[0xA4] = {T::ShiftImm8, "shld "};
    m[0xA5] = {T::ShiftCl, "shld "};
    m[0xA8] = {T::Fixed, "push gs"};
    m[0xA9] = {T::Fixed, "pop gs"};
    m[0xAB] = {T::RmRegV, "bts "};
    m[0xAC] = {T::ShiftImm8, "shrd "};
    m[0xAD] = {T::ShiftCl, "shrd "};
    m[0xAF] = {T::RegRmV, "imul "};
    m[0xB0] = {T::RmReg8, "cmpxchg "};
    m[0xB1] = {T::RmRegV, "cmpxchg "};
    m[0xB2] = {T::RegRmV, "lss "};
    m[0xB3] = {T::RmRegV, "btr "};
    m[0xB4] = {T::RegRmV, "lfs "};
    m[0xB5] = {T::RegRmV, "lgs "};
    m[0xB6] = {T::RegRmV, "movzx byte ptr "};
    m[0xB7] = {T::RegRmV, "movzx word ptr "};
    m[0xBB] = {T::RmRegV, "btc "};
    m[0xBC] = {T::RegRmV, "bsf "};
    m[0xBD] = {T::RegRmV, "bsr "};
    m[0xBE] = {T::RegRmV, "movsx byte ptr "};
    m[0xBF] = {T::RegRmV, "movsx word ptr "};
    m[0xC0] = {T::RmReg8, "xadd "};
    m[0xC1] = {T::RmRegV, "xadd "};
    for (unsigned i = 0xC8; i <= 0xCF; ++i)
        m[i] = {T::Bswap};
    return m;
}();

} // namespace zorbix
