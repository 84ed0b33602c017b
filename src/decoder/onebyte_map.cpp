#include "decoder/onebyte_map.h"

#include "decoder/decoder.h"
#include "decoder/handler_common.h"
#include "decoder/modern_rows.h"
#include "decoder/onebyte_forms.h"

namespace zorbix {

namespace {

using F = OneByteForm;
using G = GroupOperand;

constexpr std::array<std::string_view, 8> ArithMnemonics = {"add ", "or ",  "adc ", "sbb ",
                                                            "and ", "sub ", "xor ", "cmp "};
constexpr std::array<std::string_view, 8> ShiftMnemonics = {"rol ", "ror ", "rcl ", "rcr ",
                                                            "shl ", "shr ", "",     "sar "};
constexpr std::array<std::string_view, 8> UnaryMnemonics = {"test ", "",      "not ", "neg ",
                                                            "mul ",  "imul ", "div ", "idiv "};
constexpr std::array<std::string_view, 8> IncDec8Mnemonics = {"inc ", "dec ", "",      "",
                                                              "",     "",     "push ", ""};
constexpr std::array<std::string_view, 8> IncDecMnemonics = {
    "inc ", "dec ", "call ", "call far ", "jmp ", "jmp far ", "push ", ""};
constexpr std::array<std::string_view, 8> PopMnemonics = {"pop ", "pop ", "pop ", "pop ",
                                                          "pop ", "pop ", "pop ", "pop "};
constexpr std::array<std::string_view, 8> MovMnemonics = {"mov ", "mov ", "mov ", "mov ",
                                                          "mov ", "mov ", "mov ", "mov "};

// clang-format off
// The groups, in the order of the one-byte map.
constexpr GroupRow Arith8 = {ArithMnemonics, true, G::Imm8};              // 80, 82
constexpr GroupRow ArithFull = {ArithMnemonics, false, G::Full};          // 81
constexpr GroupRow ArithExtended = {ArithMnemonics, false, G::Imm8Extended}; // 83
constexpr GroupRow Pop = {PopMnemonics, false, G::None};                  // 8F
constexpr GroupRow Shift8Imm = {ShiftMnemonics, true, G::Imm8};           // C0
constexpr GroupRow ShiftImm = {ShiftMnemonics, false, G::Imm8};           // C1
constexpr GroupRow Mov8 = {MovMnemonics, true, G::Imm8};                  // C6
constexpr GroupRow MovFull = {MovMnemonics, false, G::Full};              // C7
constexpr GroupRow Shift8One = {ShiftMnemonics, true, G::One};            // D0
constexpr GroupRow ShiftOne = {ShiftMnemonics, false, G::One};            // D1
constexpr GroupRow Shift8Cl = {ShiftMnemonics, true, G::Cl};              // D2
constexpr GroupRow ShiftCl = {ShiftMnemonics, false, G::Cl};              // D3
constexpr GroupRow Unary8 = {UnaryMnemonics, true, G::TestOnly};          // F6
constexpr GroupRow Unary = {UnaryMnemonics, false, G::TestOnly};          // F7
constexpr GroupRow IncDec8 = {IncDec8Mnemonics, true, G::None};           // FE
constexpr GroupRow IncDec = {IncDecMnemonics, false, G::None, (1 << 2) | (1 << 4)}; // FF
// clang-format on

constexpr OneByteRow Row(F form, std::string_view text = {}, std::string_view text16 = {}) {
    return {form, text, text16};
}
constexpr OneByteRow Fixed(std::string_view text, std::string_view text16 = {}) {
    return {F::Fixed, text, text16};
}
constexpr OneByteRow StringRef(OneByteRow row) {
    row.StringRef = true;
    return row;
}
constexpr OneByteRow Group(const GroupRow& group) {
    return {F::Group, {}, {}, false, &group};
}
constexpr OneByteRow Fixup16(OneByteRow row) {
    row.Fixup16 = true;
    return row;
}
// A possible string offset is also looked up in the relocation records.
constexpr OneByteRow StringRef16(OneByteRow row) {
    row.StringRef16 = true;
    row.Fixup16 = true;
    return row;
}

constexpr OneByteRow Prefix = Row(F::Prefix);
constexpr OneByteRow Undefined = Row(F::Undefined);
constexpr OneByteRow Escape = Row(F::Escape);

} // namespace

// clang-format off
constexpr std::array<OneByteRow, 256> OneByteMap = {{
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

// Anchors that keep the rows in step with their opcodes.
static_assert(OneByteMap[0x0F].Form == F::TwoByte && OneByteMap[0x3F].Text == "aas");
static_assert(OneByteMap[0x6F].Text16 == "outsw" && OneByteMap[0x7F].Text == "jg ");
static_assert(OneByteMap[0x8F].Group == &Pop && OneByteMap[0x9F].Text == "lahf");
static_assert(OneByteMap[0xAF].Text == "scasd" && OneByteMap[0xBF].StringRef);
static_assert(OneByteMap[0xCF].Text == "iret" && OneByteMap[0xDF].Form == F::Escape);
static_assert(OneByteMap[0xEF].Text16 == "out dx, ax" && OneByteMap[0xFF].Group == &IncDec);
static_assert(OneByteMap[0x6B].Form == F::ImulImm8 && OneByteMap[0xB8].StringRef16);
static_assert(OneByteMap[0xBB].StringRef && OneByteMap[0xC7].Fixup16);
static_assert(OneByteMap[0xD6].Text == "setalc" && OneByteMap[0xEB].Fixup16);

namespace {

template <bool Code16> constexpr OpcodeHandler FormHandler(OneByteForm form) {
    using H = OneByteForms<Code16>;
    switch (form) {
    case F::Prefix:
    case F::Undefined:
        return &UndefinedOpcode;
    case F::Fixed:
        return &H::Fixed;
    case F::RmReg8:
        return &H::RmReg8;
    case F::RmRegV:
        return &H::RmRegV;
    case F::RegRm8:
        return &H::RegRm8;
    case F::RegRmV:
        return &H::RegRmV;
    case F::RmSegment:
        return &H::RmSegment;
    case F::SegmentRm:
        return &H::SegmentRm;
    case F::AlImm8:
        return &H::AlImm8;
    case F::AccImm:
        return &H::AccImm;
    case F::Register:
        return &H::Register;
    case F::XchgAcc:
        return &H::XchgAcc;
    case F::MovReg8Imm8:
        return &H::MovReg8Imm8;
    case F::MovRegImm:
        return &H::MovRegImm;
    case F::PushImm:
        return &H::PushImm;
    case F::PushImm8:
        return &H::PushImm8;
    case F::ImulImm:
        return &H::ImulImm;
    case F::ImulImm8:
        return &H::ImulImm8;
    case F::Rel8:
        return &H::Rel8;
    case F::RelNear:
        return &H::RelNear;
    case F::FarPointer:
        return &H::FarPointer;
    case F::MoffsLoad:
        return &H::MoffsLoad;
    case F::MoffsStore:
        return &H::MoffsStore;
    case F::Imm8:
        return &H::Imm8;
    case F::Imm16:
        return &H::Imm16;
    case F::Enter:
        return &H::Enter;
    case F::InImm8:
        return &H::InImm8;
    case F::OutImm8:
        return &H::OutImm8;
    case F::AsciiAdjust:
        return &H::AsciiAdjust;
    case F::Group:
        return &H::Group;
    case F::Escape:
        return &H::Escape;
    case F::TwoByte:
        return &H::TwoByte;
    case F::Fixed16Only:
        return Code16 ? &H::Fixed : &UndefinedOpcode;
    case F::RepeatPrefix:
        return &RepeatPrefix;
    case F::VexEscape:
        return &H::VexEscape;
    }
    return &UndefinedOpcode;
}

// The rows whose text does not depend on the default sizes: 16-bit code runs the very
// handlers of 32-bit code there.
constexpr std::uint8_t SharedRows[] = {
    0x06, 0x07, 0x0E, 0x14, 0x16, 0x17, 0x1E, 0x1F, 0x27, 0x2F, 0x34, 0x37, 0x3F, 0x6C, 0x6E, 0x90,
    0x9E, 0x9F, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
    0xC3, 0xC8, 0xC9, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD4, 0xD5, 0xD7, 0xE4, 0xE5, 0xE6, 0xE7, 0xEC,
    0xED, 0xEE, 0xEF, 0xF0, 0xF2, 0xF3, 0xF4, 0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD};

} // namespace

constinit const HandlerSet DecodeSet32 = [] {
    HandlerSet set{};
    for (std::size_t i = 0; i < set.size(); ++i)
        set[i] = FormHandler<false>(OneByteMap[i].Form);
    return set;
}();

constinit const HandlerSet DecodeSet16 = [] {
    HandlerSet set{};
    for (std::size_t i = 0; i < set.size(); ++i)
        set[i] = FormHandler<true>(OneByteMap[i].Form);
    for (const std::uint8_t opcode : SharedRows)
        set[opcode] = FormHandler<false>(OneByteMap[opcode].Form);
    return set;
}();

} // namespace zorbix
