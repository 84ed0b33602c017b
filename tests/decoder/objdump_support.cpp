#include "decoder/objdump_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "decoder/decode_support.h"
#include "decoder/objdump_text.h"

namespace zorbix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ObjdumpLine {
    std::uint32_t Length = 0;
    std::string Text; // objdump's own, e.g. "mov    ax,ax"
};

// Each case sits at the start of its own slot, followed by nops: objdump is back in step at
// the next slot whatever it made of the case. 32 bytes leave room for the longest case (13
// bytes) and one more instruction after it.
constexpr std::size_t Slot = 32;

// ModR/M forms (reg 0) with their SIB, displacement and spare bytes. In 64-bit code mod 00
// r/m 101 is relative to the next instruction, and a few more forms show the registers that
// REX.B and REX.X reach: r12 as base (a SIB byte), r13 as base (a displacement), r12 as index.
const std::vector<Bytes> Forms32 = {
    {0x00},       {0x04, 0x88},       {0x05, 0x11, 0x22, 0x33, 0x44}, {0x04, 0x25, 0x11, 0x22, 0x33, 0x44},
    {0x45, 0x08}, {0x44, 0x24, 0x08}, {0x80, 0x11, 0x22, 0x33, 0x44}, {0x84, 0x88, 0x11, 0x22, 0x33, 0x44},
    {0xC0}};
const std::vector<Bytes> Forms16 = {{0x00}, {0x06, 0x11, 0x22}, {0x46, 0x08}, {0x86, 0x11, 0x22}, {0xC0}};
const std::vector<Bytes> Forms64 = [] {
    std::vector<Bytes> forms = Forms32;
    forms.insert(
        forms.end() - 1,
        {{0x04, 0x24}, {0x44, 0x65, 0x08}, {0x04, 0x65, 0x11, 0x22, 0x33, 0x44}, {0x05, 0xF0, 0xFF, 0xFF, 0xFF}});
    return forms;
}();
// Spare bytes after the form, read as immediates where the instruction has one.
const Bytes Spare = {0x55, 0x66, 0x77, 0x11};

const std::vector<Bytes>& FormsOf(CodeKind kind) {
    return kind == CodeKind::Code16 ? Forms16 : kind == CodeKind::Code64 ? Forms64 : Forms32;
}
// The forms under 67h: the other address size, which in 64-bit code reads the same bytes.
const std::vector<Bytes>& OtherFormsOf(CodeKind kind) {
    return kind == CodeKind::Code16 ? Forms32 : kind == CodeKind::Code64 ? Forms64 : Forms16;
}

// The REX bytes tried with every row: none, the bare one, each extension bit, W, and
// combinations.
const std::vector<Bytes> RexVariants = {{}, {0x40}, {0x41}, {0x42}, {0x44}, {0x48}, {0x4C}, {0x4F}};
const std::vector<Bytes> NoRex = {{}};

// Opcodes whose reg field selects the instruction: every reg field is tried.
bool RegSelects(const Bytes& opcode) {
    const std::uint8_t b = opcode.back();
    if (opcode.size() == 2) return b == 0x00 || b == 0x01; // 0F 00, 0F 01
    return (b >= 0x80 && b <= 0x83) || b == 0x8F || b == 0xC0 || b == 0xC1 || b == 0xC6 || b == 0xC7 ||
           (b >= 0xD0 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDF) || b == 0xF6 || b == 0xF7 || b == 0xFE || b == 0xFF;
}

// The prefixes, and in 64-bit code the REX bytes, which stand only in front of an opcode.
bool IsPrefix(std::uint8_t b, CodeKind kind) {
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0x66 || b == 0x67 ||
           (kind == CodeKind::Code64 && (b & 0xF0) == 0x40);
}

// The second bytes the 0F map of a set knows; 16-bit code knows five more.
std::vector<std::uint8_t> TwoByteRows(CodeKind kind) {
    std::vector<std::uint8_t> rows = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x09, 0x20, 0x21, 0x22, 0x23,
                                      0x24, 0x26, 0xA0, 0xA1, 0xA3, 0xA4, 0xA5, 0xA8, 0xA9, 0xAB, 0xAC, 0xAD, 0xAF};
    if (kind == CodeKind::Code16) {
        for (std::uint8_t b : {0x30, 0x31, 0x32, 0xA2, 0xAA})
            rows.push_back(b);
    }
    for (int b = 0x80; b <= 0x9F; ++b)
        rows.push_back(static_cast<std::uint8_t>(b));
    for (int b = 0xB0; b <= 0xC1; ++b)
        if (b != 0xB8 && b != 0xB9 && b != 0xBA) rows.push_back(static_cast<std::uint8_t>(b));
    for (int b = 0xC8; b <= 0xCF; ++b)
        rows.push_back(static_cast<std::uint8_t>(b));
    return rows;
}

Bytes Joined(std::initializer_list<const Bytes*> parts) {
    Bytes all;
    for (const Bytes* part : parts)
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

// head, then form with reg in its reg field, then the spare bytes.
void AddCase(std::vector<Bytes>& cases, const Bytes& head, const Bytes& form, int reg) {
    Bytes c = Joined({&head, &form, &Spare});
    c[head.size()] |= static_cast<std::uint8_t>(reg << 3);
    cases.push_back(std::move(c));
}

// VEX and EVEX: every row of maps 1 to 3 with each prefix, width and vector length, every
// register field inverted to register 0 (as 32-bit code needs); in 64-bit code also with every
// register field reaching the upper registers.
void AddVexCases(CodeKind kind, std::vector<Bytes>& cases) {
    const Bytes vexForms[] = {{0x00}, {0xC0}};
    // The bits that select registers, as they stand inverted in the prefix bytes: VEX R X B
    // and vvvv, EVEX R X B R' and vvvv V'. 0 everywhere reaches the highest registers.
    struct Fields {
        std::uint8_t Rxb, Vvvv, Evex1, Evex2, EvexV;
    };
    std::vector<Fields> fields = {{0xE0, 0x78, 0xF0, 0x78, 0x08}};
    if (kind == CodeKind::Code64) fields.push_back({0x00, 0x00, 0x00, 0x00, 0x00});
    for (const Fields& f : fields) {
        for (int row = 0; row < 256; ++row) {
            const std::uint8_t r = static_cast<std::uint8_t>(row);
            for (int lpp = 0; lpp < 8; ++lpp) {
                const auto p = static_cast<std::uint8_t>((f.Rxb & 0x80) | f.Vvvv | lpp);
                for (const Bytes& form : vexForms)
                    AddCase(cases, {0xC5, p, r}, form, 0);
            }
            for (int map = 1; map <= 3; ++map) {
                const auto rxb = static_cast<std::uint8_t>(f.Rxb | map);
                for (int wlpp = 0; wlpp < 16; ++wlpp) {
                    const auto p1 = static_cast<std::uint8_t>((wlpp & 8) << 4 | f.Vvvv | (wlpp & 7));
                    for (const Bytes& form : vexForms)
                        AddCase(cases, {0xC4, rxb, p1, r}, form, 0);
                    // EVEX: vector lengths 128 and 512, no masking.
                    const auto q0 = static_cast<std::uint8_t>(f.Evex1 | map);
                    const auto q1 = static_cast<std::uint8_t>((wlpp & 8) << 4 | f.Evex2 | 0x04 | (wlpp & 3));
                    const auto q2 = static_cast<std::uint8_t>(f.EvexV | (wlpp & 4) << 4);
                    for (const Bytes& form : vexForms)
                        AddCase(cases, {0x62, q0, q1, q2, r}, form, 0);
                }
                // Every ModR/M and SIB form, also under 67h and a segment override; for EVEX
                // at 512 bits alone, with a mask and zeroing, and with the b bit (a broadcast of
                // a memory operand, rounding of a register one).
                const Bytes vex{0xC4, rxb, static_cast<std::uint8_t>(f.Vvvv | 1), r};
                const Bytes evex{0x62, static_cast<std::uint8_t>(f.Evex1 | map),
                                 static_cast<std::uint8_t>(f.Evex2 | 0x05), static_cast<std::uint8_t>(f.EvexV | 0x40),
                                 r};
                const Bytes evexMasked{0x62, static_cast<std::uint8_t>(f.Evex1 | map),
                                       static_cast<std::uint8_t>(f.Evex2 | 0x05),
                                       static_cast<std::uint8_t>(f.EvexV | 0xC1), r};
                const Bytes evexB{0x62, static_cast<std::uint8_t>(f.Evex1 | map),
                                  static_cast<std::uint8_t>(f.Evex2 | 0x05), static_cast<std::uint8_t>(f.EvexV | 0x10),
                                  r};
                for (const Bytes& head : {vex, evex, evexMasked, evexB}) {
                    for (const Bytes& form : FormsOf(kind))
                        AddCase(cases, head, form, 0);
                    for (const Bytes& prefix : {Bytes{0x67}, Bytes{0x2E}}) {
                        const Bytes prefixed = Joined({&prefix, &head});
                        AddCase(cases, prefixed, prefix[0] == 0x67 ? OtherFormsOf(kind)[1] : FormsOf(kind)[1], 0);
                    }
                }
            }
        }
    }
}

// The rows beyond the decoder's own maps: every second byte of 0F, 0F 38 and 0F 3A with each
// mandatory prefix (the own rows without one or with 66 come above), every ModR/M form and,
// for the reg field, every value with a register and a memory operand; in 64-bit code with and
// without REX.W and all REX bits; in 32-bit and 64-bit code also every row of the VEX and
// EVEX maps.
void AddModernCases(CodeKind kind, std::vector<Bytes>& cases) {
    const std::vector<Bytes>& forms = FormsOf(kind);
    const std::vector<Bytes>& otherForms = OtherFormsOf(kind);
    const std::vector<std::uint8_t> ownRows = TwoByteRows(kind);
    const std::vector<Bytes> rexes = kind == CodeKind::Code64 ? std::vector<Bytes>{{}, {0x48}, {0x4F}} : NoRex;
    const Bytes AddressSize{0x67};
    const Bytes maps[] = {{0x0F}, {0x0F, 0x38}, {0x0F, 0x3A}};
    // F2 and F3 select the row also from behind other prefixes.
    const Bytes prefixes[] = {{}, {0x66}, {0xF2}, {0xF3}, {0xF3, 0x66}, {0xF2, 0x2E}};
    for (const Bytes& map : maps) {
        for (int row = 0; row < 256; ++row) {
            if (map.size() == 1 && (row == 0x38 || row == 0x3A)) continue;
            const bool own = map.size() == 1 && std::find(ownRows.begin(), ownRows.end(), row) != ownRows.end();
            const Bytes rowByte{static_cast<std::uint8_t>(row)};
            const Bytes opcode = Joined({&map, &rowByte});
            for (const Bytes& prefix : prefixes) {
                if (own && (prefix.empty() || prefix[0] == 0x66)) continue;
                for (const Bytes& rex : rexes) {
                    const Bytes head = Joined({&prefix, &rex, &opcode});
                    for (const Bytes& form : forms)
                        AddCase(cases, head, form, 0);
                    for (int reg = 1; reg < 8; ++reg) {
                        AddCase(cases, head, forms.front(), reg);
                        AddCase(cases, head, forms.back(), reg);
                    }
                    const Bytes head67 = Joined({&AddressSize, &head});
                    for (const Bytes& form : otherForms)
                        AddCase(cases, head67, form, 0);
                }
            }
        }
    }
    if (kind != CodeKind::Code16) AddVexCases(kind, cases);
}

std::vector<Bytes> GenerateCases(CodeKind kind) {
    std::vector<Bytes> opcodes;
    for (int b = 0; b < 256; ++b)
        if (!IsPrefix(static_cast<std::uint8_t>(b), kind) && b != 0x0F) opcodes.push_back({std::uint8_t(b)});
    for (std::uint8_t row : TwoByteRows(kind))
        opcodes.push_back({0x0F, row});

    const std::vector<Bytes>& rexes = kind == CodeKind::Code64 ? RexVariants : NoRex;
    const Bytes AddressSize{0x67};
    // The operand-size prefix, and in 64-bit code REX.W beside it, which wins, and a run of two,
    // which stays on the instruction's line there.
    const std::vector<Bytes> sizes =
        kind == CodeKind::Code64 ? std::vector<Bytes>{{0x66}, {0x66, 0x48}, {0x66, 0x66}} : std::vector<Bytes>{{0x66}};
    std::vector<Bytes> cases;
    for (const Bytes& opcode : opcodes) {
        const int regs = RegSelects(opcode) ? 8 : 1;
        for (int reg = 0; reg < regs; ++reg) {
            for (const Bytes& rex : rexes) {
                const Bytes head = Joined({&rex, &opcode});
                for (const Bytes& form : FormsOf(kind))
                    AddCase(cases, head, form, reg);
            }
            const Bytes head67 = Joined({&AddressSize, &opcode});
            for (const Bytes& form : OtherFormsOf(kind))
                AddCase(cases, head67, form, reg);
            // The first and last forms of every list are 00 and C0.
            for (const Bytes& size : sizes) {
                const Bytes head66 = Joined({&size, &opcode});
                AddCase(cases, head66, Forms32[0], reg);
                AddCase(cases, head66, Forms32.back(), reg);
            }
        }
    }
    cases.push_back({0xD4, 0x0A});
    cases.push_back({0xD5, 0x0A});
    // The padding compilers lay between 64-bit functions: runs of 66h in front of nops, up to
    // 14 bytes (objdump shows fourteen 66h in front of a one-byte nop as a line of their own).
    if (kind == CodeKind::Code64) {
        const Bytes nops[] = {{0x90}, {0x2E, 0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0}, {0x0F, 0x1F, 0x44, 0, 0}};
        for (const Bytes& nop : nops)
            for (std::size_t run = 2; run + nop.size() < 15; ++run) {
                Bytes padding(run, 0x66);
                padding.insert(padding.end(), nop.begin(), nop.end());
                cases.push_back(padding);
            }
    }
    AddModernCases(kind, cases);
    return cases;
}

// The differences of every set.
const ExpectedDifference SharedDifferences[] = {
    {"8D /*r", 0, "lea with a register operand is decoded as lea"},
    {"C6 /1-7", 0, "mov whatever the reg field"},
    {"C7 /1-7", 0, "mov whatever the reg field"},
    {"FE /6", 0, "FE /6 is push"},
    {"FF /3r", 0, "call far through a register is decoded as such"},
    {"FF /5r", 0, "jmp far through a register is decoded as such"},
    {"F0", 1, "lock is a line of its own (in 64-bit code in front of a prefix or no instruction)"},
    {"F2", 1, "repnz is a line of its own (in 64-bit code in front of a prefix or a 0F row it selects nothing of)"},
    {"F3", 1, "repz is a line of its own (in 64-bit code in front of a prefix or a 0F row it selects nothing of)"},
    {"0F 0D /*r", 0, "the prefetch row with a register operand is a hint nop"},
    {"0F 38 FC", 1, "aadd and its family are newer than Zydis 4.0: db 0f"},
    {"0F A6", 1, "the rows of one maker's crypto unit are unknown to Zydis: db 0f"},
    {"0F A7", 1, "the rows of one maker's crypto unit are unknown to Zydis: db 0f"},
    {"66 0F 37", 2, "66 that selects no form of the row: Zydis refuses it, objdump ignores it"},
    {"66 0F AE", 2, "66 that selects no form of the row: Zydis refuses it, objdump ignores it"},
    {"66 0F 78 /1-7r", 2, "extrq takes reg field 0 only; objdump takes any"},
    {"66 0F C7 /*m", 2, "66 that selects no form of the row: Zydis refuses it, objdump ignores it"},
    {"0F 01 /5", 0, "0F 01 /5 is invlpg"},
    {"0F B2 /*r", 0, "lss with a register operand is decoded as lss"},
    {"0F B4 /*r", 0, "lfs with a register operand is decoded as lfs"},
    {"0F B5 /*r", 0, "lgs with a register operand is decoded as lgs"},
};

// The differences of the 32-bit and 16-bit sets, whose rows 64-bit code lacks or reads otherwise.
const ExpectedDifference LegacyDifferences[] = {
    {"8F /1-7", 0, "pop whatever the reg field: objdump reads an XOP prefix or gives up"},
    {"C0 /6", 1, "undefined reg field: a db line of the opcode byte"},
    {"C1 /6", 1, "undefined reg field: a db line of the opcode byte"},
    {"D0 /6", 1, "undefined reg field: a db line of the opcode byte"},
    {"D1 /6", 1, "undefined reg field: a db line of the opcode byte"},
    {"D2 /6", 1, "undefined reg field: a db line of the opcode byte"},
    {"D3 /6", 1, "undefined reg field: a db line of the opcode byte"},
    {"F6 /1", 1, "undefined reg field: a db line of the opcode byte"},
    {"F7 /1", 1, "undefined reg field: a db line of the opcode byte"},
    {"62 /*r", 0, "bound with a register operand: objdump reads an EVEX prefix"},
    {"C4 /*r", 0, "les with a register operand: objdump reads a VEX prefix"},
    {"C5 /*r", 0, "lds with a register operand: objdump reads a VEX prefix"},
    {"D4", 1, "aam is known only with the base 0A"},
    {"D5", 1, "aad is known only with the base 0A"},
};

// The texts of bytes that form no instruction.
bool Undefined(std::string_view text) {
    return text.rfind("db ", 0) == 0 || text.rfind("esc ", 0) == 0 || text.rfind("ESC", 0) == 0;
}

// Rows whose text the listing deliberately writes otherwise than objdump, in every set.
const ExpectedDifference SharedTextDifferences[] = {
    {"CC", 0, "int 03: the breakpoint as an int with its number"},
    {"66 90", 0, "90 is nop whatever the operand size"},
    {"8C /*r", 0, "the segment pair names the 16-bit register"},
    {"8E /*r", 0, "the segment pair names the 16-bit register"},
    {"C6 /1-7", 0, "mov whatever the reg field"},
    {"C7 /1-7", 0, "mov whatever the reg field"},
    {"F1", 0, "undefined in the one-byte map: a db line"},
    {"FF /3m", 0, "call far through memory: far and the dword of the offset"},
    {"FF /5m", 0, "jmp far through memory: far and the dword of the offset"},
    {"6D", 0, "inswd, the name of its row"},
    {"D9 /3r", 0, "a reserved cell named by the instruction processors run: fstp"},
    {"DD /1r", 0, "a reserved cell named by the instruction processors run: fxch"},
    {"DF /1-3r", 0, "reserved cells named by the instructions processors run: fxch, fstp"},
    {"DC /2-3r", 0, "reserved cells named by the instructions processors run: fcom, fcomp"},
    {"DE /2r", 0, "a reserved cell named by the instruction processors run: fcomp"},
    {"0F C?", 0, "bswap names the 32-bit register whatever the operand size"},
    {"66 0F 0?", 0, "the decoder's own rows 0F 00 to 0F 09 take a 66 they do not use"},
    {"0F 01 /3r", 0, "the virtual machine rows: Zydis names their address register"},
    {"0F 1A /*r", 0, "the bound rows with a register operand: a nop without operand"},
    {"0F 1B /*r", 0, "the bound rows with a register operand: a nop without operand"},
    {"F3 0F 1B /*r", 0, "the bound rows with a register operand: a nop without operand"},
    {"66 0F 1? /*r", 0, "a hint nop's register operand at 32 bits whatever the 66"},
    {"66 0F 38 10", 0, "the implicit xmm0 operand is not shown"},
    {"66 0F 38 14", 0, "the implicit xmm0 operand is not shown"},
    {"66 0F 38 15", 0, "the implicit xmm0 operand is not shown"},
    {"0F B9", 0, "ud1 names its register at 32 bits whatever the 66"},
    {"0F FF", 0, "ud0 names its register at 32 bits whatever the 66"},
    {"0F A7", 0, "the crypto unit's rows as Zydis names them"},
    {"F3 0F A7", 0, "the crypto unit's rows as Zydis names them"},
    {"F3 66 0F D6", 0, "movq2dq behind a 66: objdump names its mm source an xmm register"},
};

// The same for the 32-bit and 16-bit sets.
const ExpectedDifference LegacyTextDifferences[] = {
    {"62", 0, "bound writes r/m before reg; where EVEX has no instruction, bound too"},
    {"63", 0, "arpl names its register at the operand width"},
    {"D4 0A", 0, "aam with its usual base goes without it"},
    {"D5 0A", 0, "aad with its usual base goes without it"},
    {"E3", 0, "jcxz keeps its one name"},
    {"0F 05", 0, "loadall, the name of its row"},
    {"0F BE", 0, "movsx: the source width in the mnemonic, the register at the operand width"},
    {"0F BF", 0, "movsx: the source width in the mnemonic, the register at the operand width"},
    {"0F 01 /7r", 0, "swapgs exists in 64-bit code only: the system group's text"},
};

bool TokenMatches(const std::string& token, std::uint8_t b) {
    if (token == "*") return true;
    if (token[0] == '/') {
        const unsigned reg = (b >> 3) & 7;
        std::size_t at = 1;
        if (token[at] == '*') {
            ++at;
        } else {
            const unsigned low = static_cast<unsigned>(token[at++] - '0');
            unsigned high = low;
            if (token[at] == '-') {
                high = static_cast<unsigned>(token[at + 1] - '0');
                at += 2;
            }
            if (reg < low || reg > high) return false;
        }
        if (at < token.size() && token[at] == 'r') return (b >> 6) == 3;
        if (at < token.size() && token[at] == 'm') return (b >> 6) != 3;
        return true;
    }
    for (int nibble = 0; nibble < 2; ++nibble) {
        const char c = token[static_cast<std::size_t>(nibble)];
        const unsigned v = (b >> (4 - 4 * nibble)) & 15;
        if (c != '?' && static_cast<unsigned>(std::stoul(std::string(1, c), nullptr, 16)) != v) return false;
    }
    return true;
}

// The number of bytes the pattern skipped (prefixes in front of it), or nothing. In 64-bit code
// (rex) a REX byte behind the prefixes, in front of the opcode the pattern names, is skipped
// and counted too, unless the pattern names REX bytes itself, and a run of 66h stands where the
// pattern names one, its extra bytes counted.
using Pattern = std::vector<std::string>;

Pattern Tokens(const char* pattern) {
    std::istringstream in(pattern);
    Pattern tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

std::vector<Pattern> Patterns(const std::vector<ExpectedDifference>& differences) {
    std::vector<Pattern> patterns;
    for (const ExpectedDifference& d : differences)
        patterns.push_back(Tokens(d.Pattern));
    return patterns;
}

std::optional<std::uint32_t> Match(const Pattern& tokens, const Bytes& bytes, bool rex) {
    std::size_t at = 0;
    if (tokens[0] != "66" && tokens[0] != "67") {
        while (at < bytes.size() && IsPrefix(bytes[at], CodeKind::Code32))
            ++at;
    } else if (tokens[0] == "66" && !bytes.empty() && bytes[0] == 0x67) {
        at = 1;
    }
    auto skipped = static_cast<std::uint32_t>(at);
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const std::string& token = tokens[t];
        const bool afterPrefix =
            t == 0 || tokens[t - 1] == "66" || tokens[t - 1] == "67" || tokens[t - 1] == "F2" || tokens[t - 1] == "F3";
        if (rex && afterPrefix && token[0] != '4' && at < bytes.size() && (bytes[at] & 0xF0) == 0x40) {
            ++at;
            ++skipped;
        }
        for (; rex && token == "66" && at + 1 < bytes.size() && bytes[at] == 0x66 && bytes[at + 1] == 0x66; ++at)
            ++skipped;
        if (at >= bytes.size() || !TokenMatches(token, bytes[at++])) return std::nullopt;
        // A mandatory prefix selects its row from in front of other prefixes too.
        const bool mandatory = token == "F2" || token == "F3";
        if (mandatory && t + 1 < tokens.size() && tokens[t + 1] != "66" && tokens[t + 1] != "67") {
            while (at < bytes.size() && IsPrefix(bytes[at], CodeKind::Code32))
                ++at;
        }
    }
    return skipped;
}

// What objdump made of the slot starts: the length and the text of the instruction there.
// Slots are counted from vma, the address objdump gives the file's first byte.
std::map<std::size_t, ObjdumpLine> ObjdumpSlots(const std::filesystem::path& file, const char* machine,
                                                std::uint64_t vma) {
    const std::string command = "objdump -D -b binary -m " + std::string(machine) +
                                " -M intel --adjust-vma=" + std::to_string(vma) + " '" + file.string() +
                                "' 2>/dev/null";
    std::map<std::size_t, ObjdumpLine> slots;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return slots;
    std::size_t previous = 0;
    ObjdumpLine* open = nullptr;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        // Most lines are the filler's nops: only the address is read from them. A long
        // instruction's continuation line (its last bytes, no text) starts no instruction.
        char* end = nullptr;
        const std::size_t address = std::strtoull(line, &end, 16) - vma;
        if (end == line || end[0] != ':' || end[1] != '\t' || !std::strchr(end + 2, '\t')) continue;
        if (open) open->Length = static_cast<std::uint32_t>(address - previous);
        open = nullptr;
        previous = address;
        if (address % Slot != 0) continue;
        const std::optional<ObjdumpRow> row = ParseObjdumpRow(line);
        if (!row) continue;
        open = &slots[address];
        open->Text = row->Text;
    }
    pclose(pipe);
    if (open) slots.erase(previous); // the last one's length is unknown
    return slots;
}

} // namespace

void ExpectLengthsAgreeWithObjdump(const LengthCheck& check) {
    if (std::system("objdump --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "objdump (binutils) is not installed";

    const std::vector<Bytes> cases = GenerateCases(check.Kind);
    TestCode s;
    s.Kind = check.Kind;
    s.Bytes.assign(cases.size() * Slot + Slot, 0x90);
    for (std::size_t i = 0; i < cases.size(); ++i)
        std::copy(cases[i].begin(), cases[i].end(), s.Bytes.begin() + i * Slot);
    // 64-bit code lies above 4 GiB, as a 64-bit image does, so that every target needs its 64
    // bits.
    const bool code64 = check.Kind == CodeKind::Code64;
    const std::uint32_t base = code64 ? TestBase64 : 0;
    const std::uint64_t vma = code64 ? TestImageBase64 + TestBase64 : 0;

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("zorbix-lengths-" + std::string(check.Machine) + "-" + std::to_string(getpid()) + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(s.Bytes.data()), static_cast<std::streamsize>(s.Bytes.size()));
    }
    const std::map<std::size_t, ObjdumpLine> reference = ObjdumpSlots(file, check.Machine, vma);
    std::filesystem::remove(file);
    ASSERT_FALSE(reference.empty()) << "objdump gave no listing";

    std::vector<ExpectedDifference> differences(std::begin(SharedDifferences), std::end(SharedDifferences));
    if (!code64) differences.insert(differences.end(), std::begin(LegacyDifferences), std::end(LegacyDifferences));
    differences.insert(differences.end(), check.Expected.begin(), check.Expected.end());
    std::vector<bool> used(differences.size(), false);
    std::vector<ExpectedDifference> textDifferences(std::begin(SharedTextDifferences), std::end(SharedTextDifferences));
    if (!code64)
        textDifferences.insert(textDifferences.end(), std::begin(LegacyTextDifferences),
                               std::end(LegacyTextDifferences));
    textDifferences.insert(textDifferences.end(), check.TextExpected.begin(), check.TextExpected.end());
    std::vector<bool> textUsed(textDifferences.size(), false);
    const std::vector<Pattern> patterns = Patterns(differences);
    const std::vector<Pattern> textPatterns = Patterns(textDifferences);
    std::size_t compared = 0, bothUndefined = 0, textFailures = 0, targets = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::size_t offset = i * Slot;
        const auto found = reference.find(offset);
        ASSERT_NE(found, reference.end()) << "objdump out of step at " << HexText(cases[i]);
        const std::uint32_t ours =
            DecodeInstruction(s.Context(), *check.Set, static_cast<std::uint32_t>(offset), base) + 1 -
            static_cast<std::uint32_t>(offset);
        const ObjdumpLine& theirs = found->second;
        ++compared;
        // "(bad)", ".byte 0xc4", and "{bad}" where objdump names an instruction it finds
        // wrongly encoded.
        // A prefix alone ("rex.W"), which objdump shows where it applies to nothing, is data
        // too.
        const bool bad = theirs.Text.find("(bad)") != std::string::npos ||
                         theirs.Text.find("{bad}") != std::string::npos || theirs.Text.rfind(".byte", 0) == 0 ||
                         FoldObjdump(theirs.Text).Mnemonic.empty();
        if (ours == theirs.Length) {
            const std::optional<std::uint64_t> target = ResolvedTarget(theirs.Text);
            if (target && !bad) {
                // objdump's note does not keep an EIP-relative target to 32 bits, the
                // processor does.
                const std::uint64_t expected =
                    theirs.Text.find("[eip") != std::string::npos ? *target & 0xFFFFFFFFu : *target;
                EXPECT_TRUE(s.Decoder.RipRelative) << HexText(cases[i]) << ": no target kept";
                EXPECT_EQ(s.C.AddressBase64 + s.Decoder.RipTarget, expected)
                    << HexText(cases[i]) << ": " << s.Decoder.InstructionText;
                ++targets;
            }
            const FoldedText mine = FoldOurs(s.Decoder.InstructionText);
            const FoldedText objdump = FoldObjdump(theirs.Text, check.Kind == CodeKind::Code16 ? 0xFFFF : ~0ull);
            if (mine == objdump || (bad && Undefined(s.Decoder.InstructionText))) continue;
            bool deliberate = false;
            for (std::size_t e = 0; e < textDifferences.size() && !deliberate; ++e) {
                if (Match(textPatterns[e], cases[i], code64)) {
                    deliberate = true;
                    textUsed[e] = true;
                }
            }
            if (!deliberate && ++textFailures <= 40)
                ADD_FAILURE() << HexText(cases[i]) << ": ours \"" << s.Decoder.InstructionText << "\" ("
                              << mine.Mnemonic << " " << mine.Operands << "), objdump \"" << theirs.Text << "\" ("
                              << objdump.Mnemonic << " " << objdump.Operands << ")";
            continue;
        }
        // Neither knows an instruction there: objdump's "(bad)" takes a length of its own.
        const std::string_view text = s.Decoder.InstructionText;
        if (bad && text.rfind("db ", 0) == 0) {
            ++bothUndefined;
            continue;
        }
        bool expected = false;
        for (std::size_t e = 0; e < differences.size() && !expected; ++e) {
            const ExpectedDifference& d = differences[e];
            const std::optional<std::uint32_t> skipped = Match(patterns[e], cases[i], code64);
            if (skipped && (d.OurLength == 0 || ours == *skipped + d.OurLength)) {
                expected = true;
                used[e] = true;
            }
        }
        EXPECT_TRUE(expected) << HexText(cases[i]) << ": ours " << ours << " " << text << ", objdump " << theirs.Length
                              << " " << theirs.Text;
    }
    EXPECT_GT(compared, 5000u);
    if (code64) {
        EXPECT_GT(targets, 5000u) << "RIP-relative targets compared";
    }
    EXPECT_LT(bothUndefined * 2, compared) << "most cases undefined on both sides";
    for (std::size_t e = 0; e < differences.size(); ++e)
        EXPECT_TRUE(used[e]) << "expected difference no longer seen: " << differences[e].Pattern;
    EXPECT_EQ(textFailures, 0u) << "texts that mean different things";
    for (std::size_t e = 0; e < textDifferences.size(); ++e)
        EXPECT_TRUE(textUsed[e]) << "deliberate text difference no longer seen: " << textDifferences[e].Pattern;
}

} // namespace zorbix::test
