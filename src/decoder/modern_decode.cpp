#include "decoder/modern_decode.h"

namespace zorbix {

namespace {

struct ModeDecoder {
    ZydisDecoder Decoder;
    ModeDecoder(ZydisMachineMode machine, ZydisStackWidth stack) { ZydisDecoderInit(&Decoder, machine, stack); }
};

const ZydisDecoder& DecoderFor(CodeKind kind) {
    // Function statics: each is initialised once, on the first call, and is only read afterwards.
    static const ModeDecoder code16(ZYDIS_MACHINE_MODE_LEGACY_16, ZYDIS_STACK_WIDTH_16);
    static const ModeDecoder code32(ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    static const ModeDecoder code64(ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
    switch (kind) {
    case CodeKind::Code16:
        return code16.Decoder;
    case CodeKind::Code64:
        return code64.Decoder;
    case CodeKind::Code32:
        break;
    }
    return code32.Decoder;
}

} // namespace

bool DecodeModern(std::span<const std::uint8_t> bytes, CodeKind kind, ModernInstruction& out) {
    ZydisDecoderContext context;
    const ZydisDecoder& decoder = DecoderFor(kind);
    if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&decoder, &context, bytes.data(), bytes.size(), &out.Instruction)))
        return false;
    // Zydis reads the Knights Corner coprocessor's own rows into VEX space in 64-bit code;
    // no Windows program runs them.
    const ZydisISAExt extension = out.Instruction.meta.isa_ext;
    if (extension == ZYDIS_ISA_EXT_KNC || extension == ZYDIS_ISA_EXT_KNCE || extension == ZYDIS_ISA_EXT_KNCV)
        return false;
    // The hidden operands (flags, implicit registers) are never shown: not decoded either.
    return ZYAN_SUCCESS(ZydisDecoderDecodeOperands(&decoder, &context, &out.Instruction, out.Operands,
                                                   out.Instruction.operand_count_visible));
}

bool PrefixSelects(const ModernInstruction& m, std::uint32_t offset) {
    const ZydisDecodedInstruction& i = m.Instruction;
    return offset < i.raw.prefix_count && i.raw.prefixes[offset].type == ZYDIS_PREFIX_TYPE_MANDATORY;
}

} // namespace zorbix
