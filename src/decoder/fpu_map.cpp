// The FPU escapes D8 to DF: the escape and the reg field of the ModR/M byte select the
// mnemonic, the mod field a memory operand or a stack register (fpu_registers.cpp).
#include "decoder/code_bytes.h"
#include "decoder/fpu_memory_map.h"
#include "decoder/fpu_registers.h"
#include "decoder/handler_common.h"
#include "decoder/modrm.h"
#include "decoder/onebyte_forms.h"

namespace zorbix {

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Escape(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const unsigned escape = opcode & 7;
    const std::uint8_t modrm = CodeByte(c, index + 1);
    const unsigned reg = (modrm >> 3) & 7;
    TextOut out(d);
    if ((modrm >> 6) != 3) {
        const std::uint32_t last = BuildFpuMemory(c, index, AddressIs16<Code16>(c)) + 1;
        out.Put(FpuMemoryMap[escape][reg]);
        out.Put(RmText(d));
        out.Finish();
        return last;
    }
    WriteFpuRegisterForm(out, opcode, modrm);
    out.Finish();
    return index + 1;
}

template std::uint32_t OneByteForms<false>::Escape(DecodeContext&, std::uint8_t, std::uint32_t);
template std::uint32_t OneByteForms<true>::Escape(DecodeContext&, std::uint8_t, std::uint32_t);

} // namespace zorbix
