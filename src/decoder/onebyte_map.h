#pragma once
// The one-byte opcode map as data: one row per first opcode byte, and the group rows whose
// reg field selects the mnemonic. The handlers of onebyte_forms.h interpret the rows.
#include <array>
#include <cstdint>
#include <string_view>

namespace zorbix {

// What follows the r/m operand of a group instruction.
enum class GroupOperand : std::uint8_t {
    None,
    Imm8,         // "%02X"
    Full,         // imm32 "%08X", imm16 "%04X" with 16-bit operands
    Imm8Extended, // imm8 sign-extended to the operand width
    One,          // ", 1"; ", 01" with 16-bit addressing
    Cl,           // ", cl"
    TestOnly,     // /0 (test) takes the immediate of the operand width, the others none
};

struct GroupRow {
    std::array<std::string_view, 8> Mnemonics; // with their blank; empty: undefined reg field
    bool Byte;                                 // byte group, else word group
    GroupOperand Operand;
    std::uint8_t IndirectBranches = 0; // reg fields (as bits) that raise IndirectCallJmp
};

enum class OneByteForm : std::uint8_t {
    Prefix,       // taken by DecodePrefixes
    Undefined,    // "db xx"
    Fixed,        // Text
    RmReg8,       // Text r/m, reg: byte pair
    RmRegV,       // Text r/m, reg: word pair
    RegRm8,       // Text reg, r/m: byte pair
    RegRmV,       // Text reg, r/m: word pair
    RmSegment,    // Text r/m, sreg
    SegmentRm,    // Text sreg, r/m
    AlImm8,       // Text "al, %02X"
    AccImm,       // Text "eax, %08X"
    Register,     // Text and the register of the opcode's low three bits
    XchgAcc,      // "xchg eax,reg"
    MovReg8Imm8,  // "mov reg8, %02X"
    MovRegImm,    // "mov reg, %08X"
    PushImm,      // "push %08X"
    PushImm8,     // "push %08X", imm8 sign-extended
    ImulImm,      // "imul reg, r/m, %08X"
    ImulImm8,     // "imul reg, r/m, %08X", imm8 sign-extended
    Rel8,         // Text and the rel8 target
    RelNear,      // Text and the target of a displacement of the operand width
    FarPointer,   // Text "%04X:%08X"
    MoffsLoad,    // "mov Text, [%08X]"
    MoffsStore,   // "mov [%08X], Text"
    Imm8,         // Text "%02X"
    Imm16,        // Text "%04X"
    Enter,        // "enter %04X, %02X"
    InImm8,       // "in Text, %02X"
    OutImm8,      // "out %02X, Text"
    AsciiAdjust,  // Text when the next byte is 0A, else "db xx"
    Group,        // the group row decides
    Escape,       // FPU escape
    TwoByte,      // the 0F map of the handler set
    Fixed16Only,  // Text in 16-bit code; "db xx" in 32-bit code
    RepeatPrefix, // Text, or the mandatory prefix of the 0F instruction that follows
    VexEscape,    // in 32-bit code VEX or EVEX when a register form follows; else Text with
                  // reg, r/m (C4, C5) or r/m, reg (62): word pair
};

struct OneByteRow {
    OneByteForm Form;
    std::string_view Text = {};   // mnemonic (with its blank when operands follow) or register
    std::string_view Text16 = {}; // replaces Text with 16-bit operands, where it differs
    bool StringRef = false;       // the 32-bit form may address string data (StringRefCandidate)
    const GroupRow* Group = nullptr;
    // 16-bit code, in the 16-bit form only: the walk looks the instruction up in the relocation
    // records (WordOperandFixupCandidate); its imm16 may be the offset of string data
    // (StringRefCandidate16).
    bool Fixup16 = false;
    bool StringRef16 = false;
};

} // namespace zorbix
