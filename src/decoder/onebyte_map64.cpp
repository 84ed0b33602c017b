// DecodeSet64: the rows of the one-byte map with the changes of 64-bit code. Opcodes that
// 64-bit code does not have are "db xx" lines; 40 to 4F are the REX byte; the rows whose text
// depends neither on REX nor on the default sizes run the handlers of the 32-bit set.
#include <array>

#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/forms64.h"
#include "decoder/handler_common.h"
#include "decoder/onebyte_forms.h"
#include "decoder/onebyte_rows.h"

namespace zorbix {

namespace {

using F = OneByteForm;
using H32 = OneByteForms<false>;

struct OneByteText64 {
    std::string_view Text;
    std::string_view Text16; // under 66h
    std::string_view TextW;  // under REX.W
};

// The rows whose text changes with REX.W or has another default in 64-bit code.
constexpr std::array<OneByteText64, 256> OneByteTexts64 = [] {
    std::array<OneByteText64, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = {OneByteMap[i].Text, OneByteMap[i].Text16, {}};
    t[0x98].TextW = "cdqe";
    t[0x99].TextW = "cqo";
    t[0x9C] = {"pushfq", "pushf", {}};
    t[0x9D] = {"popfq", "popf", {}};
    t[0xA5].TextW = "movsq";
    t[0xA7].TextW = "cmpsq";
    t[0xAB].TextW = "stosq";
    t[0xAD].TextW = "lodsq";
    t[0xAF].TextW = "scasq";
    t[0xCA].TextW = "retfq ";
    t[0xCB].TextW = "retfq";
    t[0xCF].TextW = "iretq";
    return t;
}();
// The fixed rows whose text REX.W changes, or whose 16-bit text 66h gives only without REX.W.
constexpr std::uint8_t TextRows64[] = {0x6D, 0x6F, 0x98, 0x99, 0x9C, 0x9D, 0xA5, 0xA7,
                                       0xAB, 0xAD, 0xAF, 0xCB, 0xCF, 0xED, 0xEF};

// Opcodes 64-bit code does not have: the segment pushes and pops, the decimal adjustments,
// pusha and popa, the far pointers, 82, into, aam and aad, D6.
constexpr std::uint8_t Invalid64[] = {0x06, 0x07, 0x0E, 0x16, 0x17, 0x1E, 0x1F, 0x27, 0x2F, 0x37,
                                      0x3F, 0x60, 0x61, 0x82, 0x9A, 0xCE, 0xD4, 0xD5, 0xD6, 0xEA};

// Bytes that may not follow a REX byte: the prefixes, lock and the repeat prefixes, and
// another REX byte.
constexpr std::array<bool, 256> EndsRex = [] {
    std::array<bool, 256> ends{};
    for (std::size_t i = 0; i < ends.size(); ++i)
        ends[i] = PrefixKinds[i] != 0 || (i & 0xF0) == 0x40;
    ends[0xF0] = ends[0xF2] = ends[0xF3] = true;
    return ends;
}();

constexpr OpcodeHandler FormHandler64(OneByteForm form) {
    using G = Forms64;
    switch (form) {
    case F::Prefix:
    case F::Undefined:
    case F::FarPointer:
    case F::AsciiAdjust:
    case F::Fixed16Only:
        return &UndefinedOpcode;
    case F::Fixed:
        return &H32::Fixed;
    case F::RmReg8:
        return &G::Pair<true, false>;
    case F::RmRegV:
        return &G::Pair<false, false>;
    case F::RegRm8:
        return &G::Pair<true, true>;
    case F::RegRmV:
        return &G::Pair<false, true>;
    case F::RmSegment:
        return &G::SegmentPair<false>;
    case F::SegmentRm:
        return &G::SegmentPair<true>;
    case F::AlImm8:
        return &H32::AlImm8;
    case F::AccImm:
        return &G::AccImm;
    case F::Register:
        return &G::PushPop;
    case F::XchgAcc:
        return &G::XchgAcc;
    case F::MovReg8Imm8:
        return &G::MovReg8Imm8;
    case F::MovRegImm:
        return &G::MovRegImm;
    case F::PushImm:
        return &G::PushImm;
    case F::PushImm8:
        return &G::PushImm8;
    case F::ImulImm:
        return &G::ImulImm;
    case F::ImulImm8:
        return &G::ImulImm8;
    case F::Rel8:
        return &G::Rel8;
    case F::RelNear:
        return &G::RelNear;
    case F::MoffsLoad:
        return &G::MoffsLoad;
    case F::MoffsStore:
        return &G::MoffsStore;
    case F::Imm8:
        return &H32::Imm8;
    case F::Imm16:
        return &G::Imm16;
    case F::Enter:
        return &H32::Enter;
    case F::InImm8:
        return &G::InImm8;
    case F::OutImm8:
        return &G::OutImm8;
    case F::Group:
        return &G::Group;
    case F::Escape:
        return &G::Escape;
    case F::TwoByte:
        return &G::TwoByte;
    case F::RepeatPrefix:
        return &G::RepeatPrefix;
    case F::VexEscape:
        return &G::Vex;
    }
    return &UndefinedOpcode;
}

} // namespace

constinit const HandlerSet DecodeSet64 = [] {
    HandlerSet set{};
    for (std::size_t i = 0; i < set.size(); ++i)
        set[i] = FormHandler64(OneByteMap[i].Form);
    for (const std::uint8_t opcode : Invalid64)
        set[opcode] = &UndefinedOpcode;
    for (const std::uint8_t opcode : TextRows64)
        set[opcode] = &Forms64::Fixed;
    for (std::size_t rex = 0x40; rex <= 0x4F; ++rex)
        set[rex] = &Forms64::Rex;
    set[0x63] = &Forms64::Movsxd;
    set[0x90] = &Forms64::Nop;
    set[0x9B] = &Forms64::Wait;
    set[0xF0] = &Forms64::LinePrefix;
    return set;
}();

std::string_view RowText64(const DecoderState& d, std::uint8_t opcode) {
    const OneByteText64& t = OneByteTexts64[opcode];
    if ((d.Rex & RexW) && !t.TextW.empty()) return t.TextW;
    if (d.OperandSizeToggle && !(d.Rex & RexW) && !t.Text16.empty()) return t.Text16;
    return t.Text;
}

std::uint32_t Forms64::Rex(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const std::uint8_t next = CodeByte(c, index + 1);
    // Like any prefix byte, one past MaxPrefixBytes ends the line.
    if (EndsRex[next] || d.PrefixBytes == MaxPrefixBytes) return UndefinedOpcode(c, opcode, index);
    d.Rex = opcode;
    ++d.PrefixBytes;
    ++d.CurrentAddress; // relative targets count from the opcode byte
    d.OpcodeByte = next;
    const std::uint32_t last = DecodeSet64[next](c, next, index + 1);
    d.Rex = 0;
    return last;
}

std::uint32_t Forms64::Fixed(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(RowText64(c.Decoder, opcode));
    out.Finish();
    return index;
}

} // namespace zorbix
