/*
 * Turns one line of code bytes into text through Zydis: the bytes are copied into a window of
 * fixed size, decoded as one instruction and then formatted into the decoder state. ModernRow
 * joins the two steps and formats nothing when decoding fails, so its caller can still write the
 * line another way. RepeatPrefix and VexEscape rely on this, each falling back to a one-byte row.
 * A line starts PrefixBytes before the index handed in, and the index returned is that of the last
 * byte written as text.
 */
#include "decoder/modern_rows.h"

#include <array>
#include <cstring>

#include "decoder/address64.h"
#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/modern_format.h"
#include "decoder/onebyte_forms.h"
#include "decoder/onebyte_rows.h"
#include "decoder/text.h"

namespace zorbix {

namespace {

// The instruction's bytes from start; past the end of the buffer they read as 0, as the other
// handlers read them.
std::array<std::uint8_t, MaxInstructionLength> CodeWindow(const DecodeContext& c, std::uint32_t start) {
    std::array<std::uint8_t, MaxInstructionLength> window{};
    const std::uint64_t at = std::uint64_t{c.Decoder.CodeBufferBase} + start;
    // The sum is made in 64 bits, so a base and a start that are both large cannot wrap around and
    // pass this check.
    if (at + window.size() <= c.Code.Size) {
        std::memcpy(window.data(), c.Code.Data + at, window.size());
    } else {
        for (std::uint32_t i = 0; i < window.size(); ++i)
            window[i] = CodeByte(c, start + i);
    }
    return window;
}

// The target of a memory operand relative to the instruction pointer, for the walk.
void KeepModernRipTarget(DecodeContext& c, const ModernInstruction& m, std::uint64_t address) {
    const ZydisDecodedInstruction& i = m.Instruction;
    for (int k = 0; k < i.operand_count_visible; ++k) {
        const ZydisDecodedOperand& op = m.Operands[k];
        if (op.type != ZYDIS_OPERAND_TYPE_MEMORY) continue;
        if (op.mem.base != ZYDIS_REGISTER_RIP && op.mem.base != ZYDIS_REGISTER_EIP) continue;
        // The displacement counts from the end of the instruction: at 1000h, 7 bytes long, a
        // displacement of 10h names 1017h.
        KeepRipTarget(c, RelativeTarget(address + i.length, op.mem.disp.value, op.mem.base == ZYDIS_REGISTER_EIP));
        return;
    }
}

} // namespace

bool DecodeModernLine(DecodeContext& c, std::uint32_t index, CodeKind kind, bool prefixSelects, ModernInstruction& m) {
    const DecoderState& d = c.Decoder;
    const std::array<std::uint8_t, MaxInstructionLength> window = CodeWindow(c, index - d.PrefixBytes);
    if (!DecodeModern(window, kind, m)) return false;
    return !prefixSelects || PrefixSelects(m, d.PrefixBytes);
}

std::uint32_t WriteModernLine(DecodeContext& c, std::uint32_t index, CodeKind kind, const ModernInstruction& m) {
    DecoderState& d = c.Decoder;
    // CurrentAddress belongs to the byte at index, so the prefix bytes are taken off to reach the
    // line's first byte.
    const std::uint64_t address = c.AddressBase64 + (d.CurrentAddress - d.PrefixBytes);
    TextOut out(d);
    FormatModern(m, address, out);
    out.Finish();
    if (kind == CodeKind::Code64) KeepModernRipTarget(c, m, address);
    // With index 12, two prefix bytes and a length of 5, the line covers 10 to 14 and 14 is
    // returned.
    return index - d.PrefixBytes + m.Instruction.length - 1;
}

std::optional<std::uint32_t> ModernRow(DecodeContext& c, std::uint32_t index, CodeKind kind, bool prefixSelects) {
    ModernInstruction m;
    if (!DecodeModernLine(c, index, kind, prefixSelects, m)) return std::nullopt;
    return WriteModernLine(c, index, kind, m);
}

std::uint32_t PastLegacyPrefixes(const DecodeContext& c, std::uint32_t index) {
    std::uint32_t at = index + 1;
    while (at - index < MaxInstructionLength && PrefixKinds[CodeByte(c, at)] != 0)
        ++at;
    return at;
}

// Both handler sets share this handler: the kind of code says which defaults apply.
std::uint32_t RepeatPrefix(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::uint32_t at = PastLegacyPrefixes(c, index);
    const std::uint8_t next = CodeByte(c, at);
    // F3 90 is pause only when the two bytes touch: in F3 66 90, at is index + 2 and F3 gets a
    // line of its own.
    if (next == 0x0F || (opcode == 0xF3 && next == 0x90 && at == index + 1)) {
        if (const std::optional<std::uint32_t> last = ModernRow(c, index, c.Kind, true)) return *last;
    }
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Finish();
    return index;
}

// In 32-bit code these bytes before a register form, where les, lds and bound have no meaning,
// begin a VEX or EVEX prefix.
template <bool Code16>
std::uint32_t OneByteForms<Code16>::VexEscape(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    // C5 F8 has mod 3, so VEX is tried; C5 45 has mod 1 and stays lds.
    if (!Code16 && (CodeByte(c, index + 1) >> 6) == 3) {
        if (const std::optional<std::uint32_t> last = ModernRow(c, index, CodeKind::Code32, false)) return *last;
    }
    return opcode == 0x62 ? RmRegV(c, opcode, index) : RegRmV(c, opcode, index);
}

template std::uint32_t OneByteForms<false>::VexEscape(DecodeContext&, std::uint8_t, std::uint32_t);
template std::uint32_t OneByteForms<true>::VexEscape(DecodeContext&, std::uint8_t, std::uint32_t);

} // namespace zorbix
