#include "analysis/pe_machine.h"

namespace zorbix {

namespace {

struct MachineName {
    std::uint16_t Machine;
    const char* Name;
};

constexpr MachineName MachineNames[] = {
    {0x014C, "Intel 386"},
    {0x0160, "MIPS R3000 (Big-Endian)"},
    {0x0162, "MIPS R3000"},
    {0x0166, "MIPS R4000"},
    {0x0168, "MIPS R10000"},
    {0x0169, "MIPS WCE v2"},
    {0x0266, "MIPS16"},
    {0x0366, "MIPS (With FPU)"},
    {0x0466, "MIPS16 (With FPU)"},
    {0x0184, "Alpha AXP"},
    {0x0284, "Alpha AXP 64"},
    {0x01F0, "PowerPC"},
    {0x01F1, "PowerPC (With FPU)"},
    {0x01C0, "ARM"},
    {0x01C2, "ARM Thumb"},
    {0x01C4, "ARM Thumb-2"},
    {0xAA64, "ARM64"},
    {0x01A2, "SH3"},
    {0x01A3, "SH3 DSP"},
    {0x01A6, "SH4"},
    {0x01A8, "SH5"},
    {0x0200, "IA-64"},
    {0x5032, "RISC-V 32"},
    {0x5064, "RISC-V 64"},
};

} // namespace

bool IsForeignMachine(std::uint16_t machine) { return machine != 0 && machine != 0x014C && machine != 0x8664; }

std::string MachineProcessorText(std::uint16_t machine) {
    // For example 0xAA64 gives "the ARM64 Processor". A number without a row falls through to the
    // general text, which brings its own article.
    for (const MachineName& m : MachineNames)
        if (m.Machine == machine) return std::string("the ") + m.Name + " Processor";
    return "an Unknown Processor";
}

} // namespace zorbix
