// The FPU escapes D8 to DF: the escape and the reg field of the ModR/M byte select the
// mnemonic, the mod field a memory operand or a stack register (fpu_registers.cpp).
#include <array>

#include "decoder/code_bytes.h"
#include "decoder/fpu_registers.h"
#include "decoder/handler_common.h"
#include "decoder/modrm.h"
#include "decoder/onebyte_forms.h"

namespace zorbix {

namespace {

// clang-format off
// Memory forms: mnemonic and keyword, each with its blank, before the memory form.
constexpr std::array<std::array<std::string_view, 8>, 8> FpuMemoryMap = {{
    /* D8 */ {"fadd dword ptr ", "fmul dword ptr ", "fcom dword ptr ", "fcomp dword ptr ",
              "fsub dword ptr ", "fsubr dword ptr ", "fdiv dword ptr ", "fdivr dword ptr "},
    /* D9 */ {"fld dword ptr ", "ESCXXX ", "fst dword ptr ", "fstp dword ptr ", "fldenv ",
              "fldcw word ptr ", "fnstenv ", "fnstcw word ptr "},
    /* DA */ {"fiadd dword ptr ", "fimul dword ptr ", "ficom dword ptr ", "ficomp dword ptr ",
              "fisub dword ptr ", "fisubr dword ptr ", "fidiv dword ptr ", "fidivr dword ptr "},
    /* DB */ {"fild dword ptr ", "fisttp dword ptr ", "fist dword ptr ", "fistp dword ptr ",
              "ESCXXX ", "fld tbyte ptr ", "ESCXXX ", "fstp tbyte ptr "},
    /* DC */ {"fadd qword ptr ", "fmul qword ptr ", "fcom qword ptr ", "fcomp qword ptr ",
              "fsub qword ptr ", "fsubr qword ptr ", "fdiv qword ptr ", "fdivr qword ptr "},
    /* DD */ {"fld qword ptr ", "fisttp qword ptr ", "fst qword ptr ", "fstp qword ptr ", "frstor ",
              "ESCXXX ", "fnsave ", "fnstsw word ptr "},
    /* DE */ {"fiadd word ptr ", "fimul word ptr ", "ficom word ptr ", "ficomp word ptr ",
              "fisub word ptr ", "fisubr word ptr ", "fidiv word ptr ", "fidivr word ptr "},
    /* DF */ {"fild word ptr ", "fisttp word ptr ", "fist word ptr ", "fistp word ptr ",
              "fbld tbyte ptr ", "fild qword ptr ", "fbstp tbyte ptr ", "fistp qword ptr "},
}};
// clang-format on

} // namespace

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Escape(DecodeContext& c, std::uint8_t opcode,
                                           std::uint32_t index) {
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
