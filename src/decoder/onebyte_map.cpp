#include "decoder/onebyte_map.h"

#include "decoder/decoder.h"
#include "decoder/handler_common.h"
#include "decoder/modern_rows.h"
#include "decoder/onebyte_forms.h"
#include "decoder/onebyte_rows.h"

namespace zorbix {

using F = OneByteForm;

namespace {

template <bool Code16>
constexpr OpcodeHandler FormHandler(OneByteForm form) {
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
constexpr std::uint8_t SharedRows[] = {0x06, 0x07, 0x0E, 0x14, 0x16, 0x17, 0x1E, 0x1F, 0x27, 0x2F, 0x34, 0x37, 0x3F,
                                       0x6C, 0x6E, 0x90, 0x9E, 0x9F, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE, 0xB0, 0xB1,
                                       0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xC3, 0xC8, 0xC9, 0xCB, 0xCC, 0xCD, 0xCE,
                                       0xCF, 0xD4, 0xD5, 0xD7, 0xE4, 0xE5, 0xE6, 0xE7, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
                                       0xF2, 0xF3, 0xF4, 0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD};

} // namespace

constinit const HandlerSet DecodeSet32 = [] {
    HandlerSet set{};
    for (std::size_t i = 0; i < set.size(); ++i)
        set[i] = FormHandler<false>(OneByteMap[i].Form);
    return set;
}();

// The shared rows must be replaced after the loop, which would otherwise overwrite them with the
// 16-bit instantiations. Only opcodes whose text and length ignore the default sizes may be
// listed.
constinit const HandlerSet DecodeSet16 = [] {
    HandlerSet set{};
    for (std::size_t i = 0; i < set.size(); ++i)
        set[i] = FormHandler<true>(OneByteMap[i].Form);
    for (const std::uint8_t opcode : SharedRows)
        set[opcode] = FormHandler<false>(OneByteMap[opcode].Form);
    return set;
}();

} // namespace zorbix
