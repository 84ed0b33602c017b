#include "decoder/modrm.h"

#include "decoder/code_bytes.h"
#include "decoder/handler_common.h"
#include "decoder/text.h"

namespace zorbix {

namespace {

constexpr std::array<std::string_view, 8> Base16Texts = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
// By the two scale bits, written in front of the index register; a factor of 1 is left out.
constexpr std::array<std::string_view, 4> ScaleTexts = {"", "2*", "4*", "8*"};

// SIB forms; index is the byte before the ModR/M byte, so the SIB byte is at index + 2.
std::uint32_t WriteSib(const DecodeContext& c, std::uint32_t index, unsigned mod, TextOut& out) {
    const std::uint8_t sib = CodeByte(c, index + 2);
    const unsigned scale = sib >> 6, indexReg = (sib >> 3) & 7, base = sib & 7;
    // Index 100 means that there is no index register, and the scale bits are then ignored.
    const bool hasIndex = indexReg != 4;
    out.Put('[');
    // Under mod 00, base 101 stands for a dword displacement without a base; under the other mods
    // it is ebp. SIB 8D here has scale 2, index 1 and base 5: "4*", ecx and the displacement.
    if (mod == 0 && base == 5) {
        const std::uint32_t disp = CodeDword(c, index + 3);
        if (hasIndex) {
            out.Put(ScaleTexts[scale]);
            out.Put(DwordRegisterNames[indexReg]);
            out.SignedHex(disp, 8, true);
        } else {
            out.Hex8(disp);
        }
        out.Put(']');
        // The SIB byte and four displacement bytes.
        return 5;
    }
    out.Put(DwordRegisterNames[base]);
    if (hasIndex) {
        out.Put(" + ");
        out.Put(ScaleTexts[scale]);
        out.Put(DwordRegisterNames[indexReg]);
    }
    // Starts at 1 for the SIB byte, which also moves the displacement to index + 3.
    std::uint32_t consumed = 1;
    if (mod == 1) {
        out.SignedHex(CodeByte(c, index + 3), 2, true);
        consumed = 2;
    } else if (mod == 2) {
        out.SignedHex(CodeDword(c, index + 3), 8, true);
        consumed = 5;
    }
    out.Put(']');
    return consumed;
}

std::uint32_t WriteMemory32(const DecodeContext& c, std::uint32_t index, unsigned mod, unsigned rm, TextOut& out) {
    if (rm == 4) return WriteSib(c, index, mod, out);
    out.Put('[');
    if (mod == 0 && rm == 5) {
        out.Hex8(CodeDword(c, index + 2));
        out.Put(']');
        return 4;
    }
    out.Put(DwordRegisterNames[rm]);
    std::uint32_t consumed = 0;
    if (mod == 1) {
        out.SignedHex(CodeByte(c, index + 2), 2, false);
        consumed = 1;
    } else if (mod == 2) {
        out.SignedHex(CodeDword(c, index + 2), 8, false);
        consumed = 4;
    }
    out.Put(']');
    return consumed;
}

std::uint32_t WriteMemory16(const DecodeContext& c, std::uint32_t index, unsigned mod, unsigned rm, TextOut& out) {
    out.Put('[');
    if (mod == 0 && rm == 6) {
        out.Hex4(CodeWord(c, index + 2));
        out.Put(']');
        return 2;
    }
    out.Put(Base16Texts[rm]);
    std::uint32_t consumed = 0;
    if (mod == 1) {
        out.SignedHex(CodeByte(c, index + 2), 2, false);
        consumed = 1;
    } else if (mod == 2) {
        out.SignedHex(CodeWord(c, index + 2), 4, false);
        consumed = 2;
    }
    out.Put(']');
    return consumed;
}

// BareAddress stays false for 16-bit addressing and also for an address without registers that is
// written through a SIB byte, where r/m is 100.
struct RmResult {
    std::uint32_t Consumed; // bytes after the ModR/M byte
    bool BareAddress;       // 32-bit addressing, mod 00, r/m 101
};

// Writes OperandTextRM for the memory form of the ModR/M byte modrm: keyword (which ends in a
// blank, or is empty), segment override and memory form.
RmResult WriteRmMemory(DecodeContext& c, std::uint32_t index, std::uint8_t modrm, bool address16,
                       std::string_view keyword) {
    DecoderState& d = c.Decoder;
    const unsigned mod = modrm >> 6, rm = modrm & 7;
    TextOut out(d.OperandTextRM);
    RmResult result{0, false};
    out.Put(keyword);
    out.Put(SegmentText(d));
    if (address16) {
        result.Consumed = WriteMemory16(c, index, mod, rm, out);
    } else {
        result.Consumed = WriteMemory32(c, index, mod, rm, out);
        result.BareAddress = mod == 0 && rm == 5;
    }
    // The text and its length are separate fields and must be set together; the length is kept in
    // one byte.
    d.OperandTextRMLength = static_cast<std::uint8_t>(out.Finish());
    return result;
}

// Writes OperandTextRM for the ModR/M byte modrm: the register out of names for mod 11, else the
// memory form. The register, the commoner, is written inline.
inline RmResult WriteRm(DecodeContext& c, std::uint32_t index, std::uint8_t modrm, bool address16,
                        const std::array<std::string_view, 8>& names, std::string_view keyword) {
    if ((modrm >> 6) != 3) return WriteRmMemory(c, index, modrm, address16, keyword);
    DecoderState& d = c.Decoder;
    TextOut out(d.OperandTextRM);
    out.Put(names[modrm & 7]);
    d.OperandTextRMLength = static_cast<std::uint8_t>(out.Finish());
    return {0, false};
}

// The size keyword of a group operand: every memory form has it but the 32-bit ones with an
// 8-bit displacement.
std::string_view GroupKeyword(std::uint8_t modrm, bool address16, std::string_view keyword) {
    // With 32-bit addressing, ModR/M 45 (mod 01) loses the keyword, while 05 and 85 keep it.
    return address16 || (modrm >> 6) != 1 ? keyword : std::string_view{};
}

// Writes OperandTextReg: the register that the reg field of modrm selects out of names. This
// and the immediate below are small enough to be worth inlining into every builder.
inline void WriteRegField(DecoderState& d, std::uint8_t modrm, const std::array<std::string_view, 8>& names) {
    TextOut out(d.OperandTextReg);
    out.Put(names[(modrm >> 3) & 7]);
    d.OperandTextRegLength = static_cast<std::uint8_t>(out.Finish());
}

// Reads the group immediate at `at` into OperandTextReg and gives its size in bytes.
inline std::uint32_t WriteGroupImmediate(DecodeContext& c, std::uint32_t at, bool operand16, GroupImmediate immediate) {
    DecoderState& d = c.Decoder;
    TextOut out(d.OperandTextReg);
    std::uint32_t size = 0;
    switch (immediate) {
    case GroupImmediate::None:
        break;
    case GroupImmediate::Imm8:
        out.Hex2(CodeByte(c, at));
        size = 1;
        break;
    case GroupImmediate::Full:
        if (operand16) {
            out.Hex4(CodeWord(c, at));
            size = 2;
        } else {
            out.Hex8(CodeDword(c, at));
            size = 4;
        }
        break;
    case GroupImmediate::Imm8Extended: {
        const auto extended = static_cast<std::uint32_t>(static_cast<std::int8_t>(CodeByte(c, at)));
        out.Hex(extended, operand16 ? 4 : 8);
        size = 1;
        break;
    }
    }
    d.OperandTextRegLength = static_cast<std::uint8_t>(out.Finish());
    return size;
}

} // namespace

// The two operands go to separate texts, so their order is not settled here. ModR/M D1 takes entry
// 1 of the names for r/m and entry 2 for reg.
std::uint32_t BuildBytePair(DecodeContext& c, std::uint32_t index, bool address16) {
    const std::uint8_t modrm = CodeByte(c, index + 1);
    const RmResult rm = WriteRm(c, index, modrm, address16, ByteRegisterNames, {});
    WriteRegField(c.Decoder, modrm, ByteRegisterNames);
    return index + rm.Consumed;
}

std::uint32_t BuildWordPair(DecodeContext& c, std::uint32_t index, bool address16) {
    const DecoderState& d = c.Decoder;
    const std::uint8_t modrm = CodeByte(c, index + 1);
    const bool operand16 = WordPairIs16(c);
    const auto& names = operand16 ? WordRegisterNames : DwordRegisterNames;
    // The source of movzx in 16-bit code has a width of its own, which a memory source names.
    const std::array<std::string_view, 8>* sourceNames = &names;
    std::string_view keyword;
    // The byte source is tested first and wins if both flags are set. Without either, the source
    // has the pair's own width and no keyword, since the register already shows it.
    if (d.MovzxByteSource) {
        sourceNames = &ByteRegisterNames;
        keyword = "byte ptr ";
    } else if (d.MovzxWordSource) {
        sourceNames = &WordRegisterNames;
        keyword = "word ptr ";
    }
    const RmResult rm = WriteRm(c, index, modrm, address16, *sourceNames, keyword);
    // The reg field uses the pair's names, not sourceNames: the destination of movzx is wider than
    // its source.
    WriteRegField(c.Decoder, modrm, names);
    return index + rm.Consumed;
}

// The r/m register is named as a word whatever the operand size.
std::uint32_t BuildSegmentPair(DecodeContext& c, std::uint32_t index, bool address16) {
    const std::uint8_t modrm = CodeByte(c, index + 1);
    const RmResult rm = WriteRm(c, index, modrm, address16, WordRegisterNames, {});
    WriteRegField(c.Decoder, modrm, SegmentRegisterNames);
    return index + rm.Consumed;
}

std::uint32_t BuildByteGroup(DecodeContext& c, std::uint32_t index, bool address16, GroupImmediate immediate) {
    const std::uint8_t modrm = CodeByte(c, index + 1);
    const RmResult rm =
        WriteRm(c, index, modrm, address16, ByteRegisterNames, GroupKeyword(modrm, address16, "byte ptr "));
    const std::uint32_t at = index + 2 + rm.Consumed;
    return index + rm.Consumed + WriteGroupImmediate(c, at, false, immediate);
}

std::uint32_t BuildWordGroup(DecodeContext& c, std::uint32_t index, bool address16, bool operand16,
                             GroupImmediate immediate) {
    const std::uint8_t modrm = CodeByte(c, index + 1);
    const RmResult rm = WriteRm(c, index, modrm, address16, operand16 ? WordRegisterNames : DwordRegisterNames,
                                GroupKeyword(modrm, address16, operand16 ? "word ptr " : "dword ptr "));
    if (rm.BareAddress && immediate == GroupImmediate::None) c.Decoder.AbsoluteMemOperand = 1;
    const std::uint32_t at = index + 2 + rm.Consumed;
    return index + rm.Consumed + WriteGroupImmediate(c, at, operand16, immediate);
}

std::uint32_t BuildFpuMemory(DecodeContext& c, std::uint32_t index, bool address16) {
    const RmResult rm = WriteRm(c, index, CodeByte(c, index + 1), address16, DwordRegisterNames, {});
    if (rm.BareAddress) c.Decoder.AbsoluteMemOperand = 1;
    c.Decoder.OperandTextReg[0] = 0;
    c.Decoder.OperandTextRegLength = 0;
    return index + rm.Consumed;
}

} // namespace zorbix
