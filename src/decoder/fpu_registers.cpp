#include "decoder/fpu_registers.h"

#include <array>
#include <string_view>

#include "decoder/modrm.h"

namespace zorbix {

namespace {

enum class StackOperands : std::uint8_t {
    StStN,     // "st, st(N)": two operands with st first, and every one-operand row
    StNSt,     // "st(N), st"
    None,      // the mnemonic alone
    Undefined, // "esc", the escape's number, ", " and the 8-bit register of the r/m field
};
using O = StackOperands;

struct FpuCell {
    std::string_view Mnemonic;
    StackOperands Operands;
};
using FpuCells = std::array<FpuCell, 8>;

// One reg field: the same instruction for every r/m field, or one per r/m field.
struct FpuRow {
    FpuCell Cell;
    const FpuCells* ByRm = nullptr;
};

constexpr FpuCell U = {{}, O::Undefined};
constexpr FpuCell StN(std::string_view m) { return {m, O::StStN}; }
constexpr FpuCell NSt(std::string_view m) { return {m, O::StNSt}; }
constexpr FpuCell Alone(std::string_view m) { return {m, O::None}; }

// clang-format off
constexpr FpuCells D9Reg2 = {Alone("fnop"), U, U, U, U, U, U, U};
constexpr FpuCells D9Reg4 = {Alone("fchs"), Alone("fabs"), U, U, Alone("ftst"), Alone("fxam"), U, U};
constexpr FpuCells D9Reg5 = {Alone("fld1"), Alone("fldl2t"), Alone("fldl2e"), Alone("fldpi"),
                             Alone("fldlg2"), Alone("fldln2"), Alone("fldz"), U};
constexpr FpuCells D9Reg6 = {Alone("f2xm1"), Alone("fyl2x"), Alone("fptan"), Alone("fpatan"),
                             Alone("fxtract"), Alone("fprem1"), Alone("fdecstp"), Alone("fincstp")};
constexpr FpuCells D9Reg7 = {Alone("fprem"), Alone("fyl2xp1"), Alone("fsqrt"), Alone("fsincos"),
                             Alone("frndint"), Alone("fscale"), Alone("fsin"), Alone("fcos")};
constexpr FpuCells DAReg5 = {U, Alone("fucompp"), U, U, U, U, U, U};
// The 8087 and 287 controls, no operations since the 387.
constexpr FpuCells DBReg4 = {Alone("fneni"), Alone("fndisi"), Alone("fnclex"), Alone("fninit"),
                             Alone("fnsetpm"), U, U, U};
constexpr FpuCells DEReg3 = {U, NSt("fcompp"), U, U, U, U, U, U};
constexpr FpuCells DFReg4 = {Alone("fnstsw ax"), U, U, U, U, U, U, U};

// The reserved cells that processors run as another instruction (DC /2 and /3, DD /1, DE /2,
// DF /1 to /3, D9 /3) are named by what they do.
constexpr std::array<std::array<FpuRow, 8>, 8> FpuRegisterMap = {{
    /* D8 */ {{{StN("fadd")}, {StN("fmul")}, {StN("fcom")}, {StN("fcomp")}, {StN("fsub")},
               {StN("fsubr")}, {StN("fdiv")}, {StN("fdivr")}}},
    /* D9 */ {{{StN("fld")}, {StN("fxch")}, {U, &D9Reg2}, {StN("fstp")}, {U, &D9Reg4},
               {U, &D9Reg5}, {U, &D9Reg6}, {U, &D9Reg7}}},
    /* DA */ {{{StN("fcmovb")}, {StN("fcmove")}, {StN("fcmovbe")}, {StN("fcmovu")}, {U},
               {U, &DAReg5}, {U}, {U}}},
    /* DB */ {{{StN("fcmovnb")}, {StN("fcmovne")}, {StN("fcmovnbe")}, {StN("fcmovnu")},
               {U, &DBReg4}, {StN("fucomi")}, {StN("fcomi")}, {U}}},
    /* DC */ {{{NSt("fadd")}, {NSt("fmul")}, {NSt("fcom")}, {NSt("fcomp")}, {NSt("fsubr")},
               {NSt("fsub")}, {NSt("fdivr")}, {NSt("fdiv")}}},
    /* DD */ {{{StN("ffree")}, {StN("fxch")}, {StN("fst")}, {StN("fstp")}, {StN("fucom")},
               {StN("fucomp")}, {U}, {U}}},
    /* DE */ {{{NSt("faddp")}, {NSt("fmulp")}, {NSt("fcomp")}, {U, &DEReg3}, {NSt("fsubrp")},
               {NSt("fsubp")}, {NSt("fdivrp")}, {NSt("fdivp")}}},
    /* DF */ {{{StN("ffreep")}, {StN("fxch")}, {StN("fstp")}, {StN("fstp")}, {U, &DFReg4},
               {StN("fucomip")}, {StN("fcomip")}, {U}}},
}};
// clang-format on

} // namespace

void WriteFpuRegisterForm(TextOut& out, std::uint8_t escape, std::uint8_t modrm) {
    const unsigned reg = (modrm >> 3) & 7, rm = modrm & 7;
    const FpuRow& row = FpuRegisterMap[escape & 7][reg];
    const FpuCell& cell = row.ByRm ? (*row.ByRm)[rm] : row.Cell;
    switch (cell.Operands) {
    case O::StStN:
        out.Put(cell.Mnemonic);
        out.Put(" st, st(");
        out.Put(UpperHexDigits[rm]);
        out.Put(')');
        break;
    case O::StNSt:
        out.Put(cell.Mnemonic);
        out.Put(" st(");
        out.Put(UpperHexDigits[rm]);
        out.Put("), st");
        break;
    case O::None:
        out.Put(cell.Mnemonic);
        break;
    case O::Undefined:
        // The escape's number as the 8086 wrote it: the escape's low three bits, then the reg
        // field.
        out.Put("esc ");
        out.Hex2(((escape & 7u) << 3) | reg);
        out.Put(", ");
        out.Put(ByteRegisterNames[rm]);
        break;
    }
}

} // namespace zorbix
