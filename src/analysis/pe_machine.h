#pragma once
// The processor a PE image is built for, from the Machine field of its file header.
#include <cstdint>
#include <string>

namespace zorbix {

// False for the machines whose code the listing decodes: i386 and x86-64, and 0, which names
// no processor at all.
bool IsForeignMachine(std::uint16_t machine);

// "the MIPS R4000 Processor", "an Unknown Processor" and the like, for a sentence.
std::string MachineProcessorText(std::uint16_t machine);

} // namespace zorbix
