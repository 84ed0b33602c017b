#pragma once
// The rows of the one-byte opcode map as data, shared by the handler sets (onebyte_map.h has
// the types): the families, groups and texts in the order of the first opcode byte.
#include <array>
#include <string_view>

#include "decoder/onebyte_map.h"

namespace zorbix {

namespace onebyte_rows {

using F = OneByteForm;
using G = GroupOperand;

inline constexpr std::array<std::string_view, 8> ArithMnemonics = {"add ", "or ",  "adc ", "sbb ",
                                                                   "and ", "sub ", "xor ", "cmp "};
inline constexpr std::array<std::string_view, 8> ShiftMnemonics = {"rol ", "ror ", "rcl ", "rcr ",
                                                                   "shl ", "shr ", "",     "sar "};
inline constexpr std::array<std::string_view, 8> UnaryMnemonics = {"test ", "",      "not ", "neg ",
                                                                   "mul ",  "imul ", "div ", "idiv "};
inline constexpr std::array<std::string_view, 8> IncDec8Mnemonics = {"inc ", "dec ", "", "", "", "", "push ", ""};
inline constexpr std::array<std::string_view, 8> IncDecMnemonics = {"inc ", "dec ",     "call ", "call far ",
                                                                    "jmp ", "jmp far ", "push ", ""};
// The same text in all eight places means that the reg field is not checked: any value decodes as
// pop.
inline constexpr std::array<std::string_view, 8> PopMnemonics = {"pop ", "pop ", "pop ", "pop ",
                                                                 "pop ", "pop ", "pop ", "pop "};
// As for pop, the reg field does not matter and no value is undefined.
inline constexpr std::array<std::string_view, 8> MovMnemonics = {"mov ", "mov ", "mov ", "mov ",
                                                                 "mov ", "mov ", "mov ", "mov "};

// clang-format off
// The groups, in the order of the one-byte map.
inline constexpr GroupRow Arith8 = {ArithMnemonics, true, G::Imm8};              // 80, 82
// The immediate grows with the operand: four bytes at 32 bits, two at 16.
inline constexpr GroupRow ArithFull = {ArithMnemonics, false, G::Full};          // 81
// One byte is stored but the widened value is shown: 83 C0 FF adds FFFFFFFF to eax with 32-bit
// operands.
inline constexpr GroupRow ArithExtended = {ArithMnemonics, false, G::Imm8Extended}; // 83
inline constexpr GroupRow Pop = {PopMnemonics, false, G::None};                  // 8F
inline constexpr GroupRow Shift8Imm = {ShiftMnemonics, true, G::Imm8};           // C0
// The operand is wide, yet the shift count remains a single byte, so this is Imm8 and not Full.
inline constexpr GroupRow ShiftImm = {ShiftMnemonics, false, G::Imm8};           // C1
inline constexpr GroupRow Mov8 = {MovMnemonics, true, G::Imm8};                  // C6
inline constexpr GroupRow MovFull = {MovMnemonics, false, G::Full};              // C7
// The count is implied by the opcode. It is printed but takes no byte, so the instruction ends
// with its r/m operand.
inline constexpr GroupRow Shift8One = {ShiftMnemonics, true, G::One};            // D0
inline constexpr GroupRow ShiftOne = {ShiftMnemonics, false, G::One};            // D1
// The count is in cl, so no immediate byte is read here either.
inline constexpr GroupRow Shift8Cl = {ShiftMnemonics, true, G::Cl};              // D2
inline constexpr GroupRow ShiftCl = {ShiftMnemonics, false, G::Cl};              // D3
// The length depends on the reg field: F6 C0 05 is a test and takes 05 as its immediate, while F6
// D8 is a neg and ends after two bytes.
inline constexpr GroupRow Unary8 = {UnaryMnemonics, true, G::TestOnly};          // F6
// As in the byte group, but the immediate of test has the operand width, so a wrong reg field
// would misplace the next instruction by up to four bytes.
inline constexpr GroupRow Unary = {UnaryMnemonics, false, G::TestOnly};          // F7
inline constexpr GroupRow IncDec8 = {IncDec8Mnemonics, true, G::None};           // FE
// The mask is 04 | 10 = 14 in hex, one bit per reg field. It marks the near call and jmp through
// r/m; the far forms raise nothing.
inline constexpr GroupRow IncDec = {IncDecMnemonics, false, G::None, (1 << 2) | (1 << 4)}; // FF
// clang-format on

inline constexpr OneByteRow Row(F form, std::string_view text = {}, std::string_view text16 = {}) {
    return {form, text, text16};
}
inline constexpr OneByteRow Fixed(std::string_view text, std::string_view text16 = {}) {
    return {F::Fixed, text, text16};
}
inline constexpr OneByteRow StringRef(OneByteRow row) {
    row.StringRef = true;
    return row;
}
inline constexpr OneByteRow Group(const GroupRow& group) { return {F::Group, {}, {}, false, &group}; }
inline constexpr OneByteRow Fixup16(OneByteRow row) {
    row.Fixup16 = true;
    return row;
}
// A possible string offset is also looked up in the relocation records.
inline constexpr OneByteRow StringRef16(OneByteRow row) {
    row.StringRef16 = true;
    row.Fixup16 = true;
    return row;
}

// Segment overrides and the two size prefixes. DecodePrefixes consumes them, so the handler sets
// treat a byte that still arrives as undefined.
inline constexpr OneByteRow Prefix = Row(F::Prefix);
// Used for F1, which is printed as a data byte.
inline constexpr OneByteRow Undefined = Row(F::Undefined);
// One row for D8 to DF: it has no text because the escape handler works from the opcode and the
// bytes behind it.
inline constexpr OneByteRow Escape = Row(F::Escape);

// clang-format off
inline constexpr std::array<OneByteRow, 256> OneByteMap = {{
    /* 00 */ Row(F::RmReg8, "add "), Row(F::RmRegV, "add "), Row(F::RegRm8, "add "),
    /* 03 */ Row(F::RegRmV, "add "), Row(F::AlImm8, "add "), Fixup16(Row(F::AccImm, "add ")),
    /* 06 */ Fixed("push es"), Fixed("pop es"),
    /* 08 */ Row(F::RmReg8, "or "), Row(F::RmRegV, "or "), Row(F::RegRm8, "or "),
    /* 0B */ Row(F::RegRmV, "or "), Row(F::AlImm8, "or "), Fixup16(Row(F::AccImm, "or ")),
    /* 0E */ Fixed("push cs"), Row(F::TwoByte),
    /* 10 */ Row(F::RmReg8, "adc "), Row(F::RmRegV, "adc "), Row(F::RegRm8, "adc "),
    /* 13 */ Row(F::RegRmV, "adc "), Row(F::AlImm8, "adc "), Fixup16(Row(F::AccImm, "adc ")),
    /* 16 */ Fixed("push ss"), Fixed("pop ss"),
    /* 18 */ Row(F::RmReg8, "sbb "), Row(F::RmRegV, "sbb "), Row(F::RegRm8, "sbb "),
    /* 1B */ Row(F::RegRmV, "sbb "), Row(F::AlImm8, "sbb "), Fixup16(Row(F::AccImm, "sbb ")),
    /* 1E */ Fixed("push ds"), Fixed("pop ds"),
    /* 20 */ Row(F::RmReg8, "and "), Row(F::RmRegV, "and "), Row(F::RegRm8, "and "),
    /* 23 */ Row(F::RegRmV, "and "), Row(F::AlImm8, "and "), Fixup16(Row(F::AccImm, "and ")),
    /* 26 */ Prefix, Fixed("daa"),
    /* 28 */ Row(F::RmReg8, "sub "), Row(F::RmRegV, "sub "), Row(F::RegRm8, "sub "),
    /* 2B */ Row(F::RegRmV, "sub "), Row(F::AlImm8, "sub "), Fixup16(Row(F::AccImm, "sub ")),
    /* 2E */ Prefix, Fixed("das"),
    /* 30 */ Row(F::RmReg8, "xor "), Row(F::RmRegV, "xor "), Row(F::RegRm8, "xor "),
    /* 33 */ Row(F::RegRmV, "xor "), Row(F::AlImm8, "xor "), Fixup16(Row(F::AccImm, "xor ")),
    /* 36 */ Prefix, Fixed("aaa"),
    /* 38 */ Row(F::RmReg8, "cmp "), Row(F::RmRegV, "cmp "), Row(F::RegRm8, "cmp "),
    /* 3B */ Row(F::RegRmV, "cmp "), Row(F::AlImm8, "cmp "), Fixup16(Row(F::AccImm, "cmp ")),
    /* 3E */ Prefix, Fixed("aas"),
    /* 40 */ Row(F::Register, "inc "), Row(F::Register, "inc "), Row(F::Register, "inc "),
    /* 43 */ Row(F::Register, "inc "), Row(F::Register, "inc "), Row(F::Register, "inc "),
    /* 46 */ Row(F::Register, "inc "), Row(F::Register, "inc "),
    /* 48 */ Row(F::Register, "dec "), Row(F::Register, "dec "), Row(F::Register, "dec "),
    /* 4B */ Row(F::Register, "dec "), Row(F::Register, "dec "), Row(F::Register, "dec "),
    /* 4E */ Row(F::Register, "dec "), Row(F::Register, "dec "),
    /* 50 */ Row(F::Register, "push "), Row(F::Register, "push "), Row(F::Register, "push "),
    /* 53 */ Row(F::Register, "push "), Row(F::Register, "push "), Row(F::Register, "push "),
    /* 56 */ Row(F::Register, "push "), Row(F::Register, "push "),
    /* 58 */ Row(F::Register, "pop "), Row(F::Register, "pop "), Row(F::Register, "pop "),
    /* 5B */ Row(F::Register, "pop "), Row(F::Register, "pop "), Row(F::Register, "pop "),
    /* 5E */ Row(F::Register, "pop "), Row(F::Register, "pop "),
    /* 60 */ Fixed("pushad", "pusha"), Fixed("popad", "popa"), Row(F::VexEscape, "bound "),
    /* 63 */ Row(F::RmRegV, "arpl "), Prefix, Prefix, Prefix, Prefix,
    /* 68 */ StringRef16(StringRef(Row(F::PushImm))), Row(F::ImulImm), Row(F::PushImm8),
    /* 6B */ Row(F::ImulImm8),
    /* 6C */ Fixed("insb"), Fixed("inswd", "insw"), Fixed("outsb"), Fixed("outsd", "outsw"),
    /* 70 */ Row(F::Rel8, "jo "), Row(F::Rel8, "jno "), Row(F::Rel8, "jb "), Row(F::Rel8, "jnb "),
    /* 74 */ Row(F::Rel8, "je "), Row(F::Rel8, "jne "), Row(F::Rel8, "jbe "), Row(F::Rel8, "ja "),
    /* 78 */ Row(F::Rel8, "js "), Row(F::Rel8, "jns "), Row(F::Rel8, "jpe "), Row(F::Rel8, "jpo "),
    /* 7C */ Row(F::Rel8, "jl "), Row(F::Rel8, "jge "), Row(F::Rel8, "jle "), Row(F::Rel8, "jg "),
    /* 80 */ Group(Arith8), Group(ArithFull), Group(Arith8), Group(ArithExtended),
    /* 84 */ Row(F::RmReg8, "test "), Row(F::RmRegV, "test "),
    /* 86 */ Row(F::RmReg8, "xchg "), Row(F::RmRegV, "xchg "),
    /* 88 */ Row(F::RmReg8, "mov "), Row(F::RmRegV, "mov "),
    /* 8A */ Row(F::RegRm8, "mov "), Row(F::RegRmV, "mov "),
    /* 8C */ Row(F::RmSegment, "mov "), Row(F::RegRmV, "lea "), Row(F::SegmentRm, "mov "),
    /* 8F */ Group(Pop),
    /* 90 */ Fixed("nop"), Row(F::XchgAcc), Row(F::XchgAcc), Row(F::XchgAcc),
    /* 94 */ Row(F::XchgAcc), Row(F::XchgAcc), Row(F::XchgAcc), Row(F::XchgAcc),
    /* 98 */ Fixed("cwde", "cbw"), Fixed("cdq", "cwd"), Fixup16(Row(F::FarPointer, "call ")),
    /* 9B */ Fixed("wait"), Fixed("pushfd", "pushf"), Fixed("popfd", "popf"), Fixed("sahf"),
    /* 9F */ Fixed("lahf"),
    /* A0 */ StringRef(Row(F::MoffsLoad, "al")), StringRef(Row(F::MoffsLoad, "eax", "ax")),
    /* A2 */ Row(F::MoffsStore, "al"), Row(F::MoffsStore, "eax", "ax"),
    /* A4 */ Fixed("movsb"), Fixed("movsd", "movsw"), Fixed("cmpsb"), Fixed("cmpsd", "cmpsw"),
    /* A8 */ Row(F::AlImm8, "test "), Fixup16(Row(F::AccImm, "test ")), Fixed("stosb"),
    /* AB */ Fixed("stosd", "stosw"), Fixed("lodsb"), Fixed("lodsd", "lodsw"), Fixed("scasb"),
    /* AF */ Fixed("scasd", "scasw"),
    /* B0 */ Row(F::MovReg8Imm8), Row(F::MovReg8Imm8), Row(F::MovReg8Imm8), Row(F::MovReg8Imm8),
    /* B4 */ Row(F::MovReg8Imm8), Row(F::MovReg8Imm8), Row(F::MovReg8Imm8), Row(F::MovReg8Imm8),
    /* B8 */ StringRef16(Row(F::MovRegImm)), StringRef16(Row(F::MovRegImm)),
    /* BA */ StringRef16(Row(F::MovRegImm)),
    /* BB */ StringRef16(StringRef(Row(F::MovRegImm))), StringRef16(StringRef(Row(F::MovRegImm))),
    /* BD */ StringRef16(StringRef(Row(F::MovRegImm))), StringRef16(StringRef(Row(F::MovRegImm))),
    /* BF */ StringRef16(StringRef(Row(F::MovRegImm))),
    /* C0 */ Group(Shift8Imm), Group(ShiftImm), Row(F::Imm16, "ret "), Fixed("ret"),
    /* C4 */ Row(F::VexEscape, "les "), Row(F::VexEscape, "lds "), Group(Mov8),
    /* C7 */ Fixup16(Group(MovFull)),
    /* C8 */ Row(F::Enter), Fixed("leave"), Row(F::Imm16, "retf "), Fixed("retf"),
    /* CC */ Fixed("int 03"), Row(F::Imm8, "int "), Fixed("into"), Fixed("iret"),
    /* D0 */ Group(Shift8One), Group(ShiftOne), Group(Shift8Cl), Group(ShiftCl),
    /* D4 */ Row(F::AsciiAdjust, "aam"), Row(F::AsciiAdjust, "aad"),
    /* D6 */ Row(F::Fixed16Only, "setalc"), Fixed("xlat"),
    /* D8 */ Escape, Escape, Escape, Escape, Escape, Escape, Escape, Escape,
    /* E0 */ Row(F::Rel8, "loopnz "), Row(F::Rel8, "loopz "), Row(F::Rel8, "loop "),
    /* E3 */ Row(F::Rel8, "jcxz "),
    /* E4 */ Row(F::InImm8, "al"), Row(F::InImm8, "eax", "ax"),
    /* E6 */ Row(F::OutImm8, "al"), Row(F::OutImm8, "eax", "ax"),
    /* E8 */ Fixup16(Row(F::RelNear, "call ")), Fixup16(Row(F::RelNear, "jmp ")),
    /* EA */ Fixup16(Row(F::FarPointer, "jmp ")), Fixup16(Row(F::Rel8, "jmp ")),
    /* EC */ Fixed("in al, dx"), Fixed("in eax, dx", "in ax, dx"), Fixed("out dx, al"),
    /* EF */ Fixed("out dx, eax", "out dx, ax"),
    /* F0 */ Fixed("lock"), Undefined, Row(F::RepeatPrefix, "repnz"), Row(F::RepeatPrefix, "repz"),
    /* F4 */ Fixed("hlt"), Fixed("cmc"), Group(Unary8), Group(Unary),
    /* F8 */ Fixed("clc"), Fixed("stc"), Fixed("cli"), Fixed("sti"),
    /* FC */ Fixed("cld"), Fixed("std"), Group(IncDec8), Group(IncDec),
}};
// clang-format on

} // namespace onebyte_rows

using onebyte_rows::OneByteMap;

// Anchors that keep the rows in step with their opcodes.
static_assert(OneByteMap[0x0F].Form == OneByteForm::TwoByte && OneByteMap[0x3F].Text == "aas");
static_assert(OneByteMap[0x6F].Text16 == "outsw" && OneByteMap[0x7F].Text == "jg ");
static_assert(OneByteMap[0x8F].Group == &onebyte_rows::Pop && OneByteMap[0x9F].Text == "lahf");
static_assert(OneByteMap[0xAF].Text == "scasd" && OneByteMap[0xBF].StringRef);
static_assert(OneByteMap[0xCF].Text == "iret" && OneByteMap[0xDF].Form == OneByteForm::Escape);
static_assert(OneByteMap[0xEF].Text16 == "out dx, ax" && OneByteMap[0xFF].Group == &onebyte_rows::IncDec);
static_assert(OneByteMap[0x6B].Form == OneByteForm::ImulImm8 && OneByteMap[0xB8].StringRef16);
static_assert(OneByteMap[0xBB].StringRef && OneByteMap[0xC7].Fixup16);
static_assert(OneByteMap[0xD6].Text == "setalc" && OneByteMap[0xEB].Fixup16);

} // namespace zorbix
