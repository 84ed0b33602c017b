#pragma once
// The memory forms of the FPU escapes D8 to DF, shared by the handler sets: the escape and the
// reg field of the ModR/M byte select the mnemonic and the size keyword of the operand.
#include <array>
#include <string_view>

namespace zorbix {

// clang-format off
// Memory forms: mnemonic and keyword, each with its blank, before the memory form.
inline constexpr std::array<std::array<std::string_view, 8>, 8> FpuMemoryMap = {{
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

} // namespace zorbix
