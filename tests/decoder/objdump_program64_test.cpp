// Real 64-bit programs (MinGW-w64 x86-64 builds of the console program and of the vector loops
// at three instruction-set levels): their code section decoded line by line with the 64-bit
// set keeps in step with objdump's disassembly, both agree on every instruction's length and
// mnemonic, and every RIP-relative target is objdump's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "decoder/decode_support.h"
#include "decoder/objdump_text.h"

namespace zorbix::test {
namespace {

// Splits the code section of each program into instructions twice, once with the decoder and once
// from objdump's rows, and compares the two maps. Both are keyed by the full address, image base
// included, so an instruction is found by the address objdump prints. The comparison walks
// objdump's map and looks up the decoder's line. Wrong starts, lengths and targets are reported
// one by one, while mnemonic differences are pooled and reported at the end.
struct CodeSection64 {
    std::uint64_t ImageBase = 0;
    std::uint32_t Rva = 0;
    std::vector<std::uint8_t> Bytes;
};

// The ".text" section of a PE32+ image with the image's 64-bit base.
std::optional<CodeSection64> TextSection64(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const ByteReader r{image.data(), image.size()};
    const std::uint32_t pe = r.U32Or(0x3C);
    std::uint16_t magic = 0, sections = 0, optionalSize = 0;
    std::uint32_t baseLow = 0, baseHigh = 0;
    if (r.U32Or(pe) != 0x00004550 || !r.U16(pe + 24, magic) || magic != 0x20B || !r.U16(pe + 6, sections) ||
        !r.U16(pe + 20, optionalSize) || !r.U32(pe + 24 + 24, baseLow) || !r.U32(pe + 24 + 28, baseHigh))
        return std::nullopt;
    for (std::uint16_t i = 0; i < sections; ++i) {
        const std::uint64_t at = std::uint64_t{pe} + 24 + optionalSize + 40u * i;
        std::string name;
        if (!r.Text(at, 8, name) || name != ".text") continue;
        CodeSection64 text;
        text.ImageBase = std::uint64_t{baseHigh} << 32 | baseLow;
        text.Rva = r.U32Or(at + 12);
        const std::uint32_t size = std::min(r.U32Or(at + 8), r.U32Or(at + 16));
        const std::uint32_t offset = r.U32Or(at + 20);
        if (!r.Has(offset, size)) return std::nullopt;
        text.Bytes.assign(image.begin() + offset, image.begin() + offset + size);
        return text;
    }
    return std::nullopt;
}

struct Instruction {
    std::uint32_t Length = 0;
    std::string Text;
    std::optional<std::uint64_t> Target; // RIP-relative, printed address
};

// The section decoded line after line, by address.
std::map<std::uint64_t, Instruction> DecodeSection(const CodeSection64& text) {
    TestCode s;
    s.Kind = CodeKind::Code64;
    s.Bytes = text.Bytes;
    DecodeContext& c = s.Context();
    c.AddressBase64 = text.ImageBase;
    std::map<std::uint64_t, Instruction> lines;
    for (std::uint32_t index = 0; index < s.Bytes.size();) {
        // The result is the index of the instruction's last byte: three bytes at 10 give 12, and
        // the next line starts at 13. The loop ends only because each call returns at least index.
        const std::uint32_t last = DecodeInstruction(c, DecodeSet64, index, text.Rva);
        const DecoderState& d = c.Decoder;
        Instruction& i = lines[text.ImageBase + d.CurrentAddress];
        i.Length = last + 1 - index;
        i.Text = d.InstructionText;
        if (d.RipRelative) i.Target = text.ImageBase + d.RipTarget;
        index = last + 1;
    }
    return lines;
}

std::map<std::uint64_t, Instruction> ObjdumpSection(const std::string& program) {
    const std::string command = "objdump -d -w -M intel --section=.text '" + program + "' 2>/dev/null";
    std::map<std::uint64_t, Instruction> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::optional<ObjdumpRow> row = ParseObjdumpRow(buffer);
        if (!row) continue;
        Instruction& i = lines[row->Address];
        std::istringstream bytes(row->Bytes);
        for (std::string byte; bytes >> byte;)
            ++i.Length;
        i.Text = row->Text;
        i.Target = ResolvedTarget(row->Text);
    }
    pclose(pipe);
    return lines;
}

void ExpectInStepWithObjdump(const std::string& name) {
    const std::string program = std::string(ZORBIX_MINGW_DIR) + "/" + name;
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " " << ZORBIX_MINGW64_MISSING;
    const std::optional<CodeSection64> text = TextSection64(program);
    ASSERT_TRUE(text) << program << ": no .text section in a PE32+ image";
    const std::map<std::uint64_t, Instruction> ours = DecodeSection(*text);
    const std::map<std::uint64_t, Instruction> theirs = ObjdumpSection(program);
    ASSERT_GT(theirs.size(), 1000u) << "objdump gave no disassembly of " << program;

    std::size_t starts = 0, shared = 0, targets = 0;
    std::map<std::string, std::size_t> differences;
    for (const auto& [address, instruction] : theirs) {
        ++starts;
        const auto line = ours.find(address);
        if (line == ours.end()) {
            ADD_FAILURE() << name << ": objdump starts an instruction at " << std::hex << address << " ("
                          << instruction.Text << "), the decoder does not";
            continue;
        }
        ++shared;
        const std::string& mine = line->second.Text;
        // Neither knows an instruction there: objdump's "(bad)" takes a length of its own.
        if (mine.rfind("db ", 0) == 0 && instruction.Text.find("(bad)") != std::string::npos) continue;
        // Lines of their own: lock, the repeat prefixes, wait, a doubled size prefix.
        if (mine == "lock" || mine == "repz" || mine == "repnz" || mine == "wait" || mine == "db 66" || mine == "db 67")
            continue;
        if (line->second.Length != instruction.Length) {
            ADD_FAILURE() << name << " at " << std::hex << address << ": ours " << mine << ", " << std::dec
                          << line->second.Length << " bytes, objdump " << instruction.Text << ", " << instruction.Length
                          << " bytes";
            continue;
        }
        const std::string ourMnemonic = FoldOurs(mine).Mnemonic;
        const std::string objdumpMnemonic = FoldObjdump(instruction.Text).Mnemonic;
        if (!SameMnemonic(ourMnemonic, objdumpMnemonic)) ++differences[ourMnemonic + " | " + objdumpMnemonic];
        if (instruction.Target) {
            ++targets;
            EXPECT_EQ(line->second.Target, instruction.Target) << name << " at " << std::hex << address << ": " << mine;
        }
    }
    EXPECT_EQ(shared, starts) << name;
    EXPECT_GT(targets, 100u) << name << ": RIP-relative targets compared";
    // 66 90, the padding between functions, is nop whatever the operand size.
    differences.erase("nop | xchg");
    for (const auto& [pair, count] : differences)
        ADD_FAILURE() << name << ": " << count << " x " << pair;
}

TEST(DecoderObjdump, RealProgramsIn64BitCode) {
    for (const char* name : {"console64.exe", "vectors64_sse.exe", "vectors64_avx2.exe", "vectors64_avx512.exe"})
        ExpectInStepWithObjdump(name);
}

} // namespace
} // namespace zorbix::test
