/*
 * Measures how far a listing and objdump agree on a program's code. For the coverage figures, both
 * texts are parsed into maps keyed by address, and objdump's instructions are then looked up one
 * by one in the listing's map. Two further functions each build a set of the addresses of branches
 * that reach an import, one from objdump and one from a listing, so that the sets can be compared.
 * Commands run through the shell, with paths and tool names quoted first.
 */
#include "support/objdump_coverage.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include "decoder/objdump_text.h"
#include "support/run_tool.h"

namespace zorbix::test {
namespace {

struct Instruction {
    std::size_t Length = 0;
    std::string Text;
    bool Zero = false; // every byte 0: filler
};

// The code lines of a listing: ":0040100A 8BEC                    mov ebp, esp", or with a
// 16-digit address in 64-bit listings.
std::map<std::size_t, Instruction> ListingLines(const std::string& listing) {
    std::map<std::size_t, Instruction> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The minimum length makes the look at line[9] below valid; line[17] is read only after a
        // longer check of its own.
        if (line.size() < 12 || line[0] != ':') continue;
        // The blank after the address tells its width: in ":0040100A 8BEC" it stands at index 9,
        // so there are 8 digits and the bytes begin at index 10, digits + 2.
        const std::size_t digits = line[9] == ' ' ? 8 : line.size() > 20 && line[17] == ' ' ? 16 : 0;
        if (digits == 0) continue;
        const std::size_t address = std::stoull(line.substr(1, digits), nullptr, 16);
        // Kept, this address would be the map's last key and spoil the end of the code that
        // CompareWithObjdump takes from rbegin().
        if (address == (digits == 8 ? 0xFFFFFFFFu : SIZE_MAX)) continue; // the trailer
        std::size_t at = digits + 2;
        Instruction& i = lines[address];
        i.Zero = true;
        // Takes whole pairs of hex digits up to the padding, so "8BEC" gives a Length of 2. One
        // byte other than 00 clears Zero.
        while (at + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[at])) &&
               std::isxdigit(static_cast<unsigned char>(line[at + 1]))) {
            if (line[at] != '0' || line[at + 1] != '0') i.Zero = false;
            at += 2;
            ++i.Length;
        }
        while (at < line.size() && line[at] == ' ')
            ++at;
        i.Text = line.substr(at);
    }
    return lines;
}

// objdump -d -w -M intel, one line per instruction.
std::map<std::size_t, Instruction> ObjdumpLines(const std::string& program, const std::string& tool,
                                                std::string& error) {
    const std::string command = ShellQuote(tool) + " -d -w -M intel " + ShellQuote(program) + " 2>/dev/null";
    std::map<std::size_t, Instruction> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        error = "cannot run " + tool;
        return lines;
    }
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::optional<ObjdumpRow> row = ParseObjdumpRow(buffer);
        if (!row) continue;
        Instruction i;
        i.Zero = true;
        std::istringstream bytes(row->Bytes);
        for (std::string byte; bytes >> byte; ++i.Length)
            if (byte != "00") i.Zero = false;
        i.Text = row->Text;
        lines[row->Address] = i;
    }
    // A tool that cannot be started shows here, not at popen, because the shell itself starts and
    // then exits with a nonzero status. The caller must look at error before it uses the map.
    if (pclose(pipe) != 0 || lines.empty()) error = tool + " gave no disassembly of " + program;
    return lines;
}

// Collects the whole stdout of a command; the result is empty when the pipe cannot be opened. The
// exit status is not looked at.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char block[4096];
        while (std::size_t n = std::fread(block, 1, sizeof block, p))
            out.append(block, n);
        ::pclose(p);
    }
    return out;
}

} // namespace

// Works in three steps: the slots of the import tables from "objdump -p", the branches through
// those slots, then the relative branches onto the thunks found in the second step.
std::set<std::uint64_t> ObjdumpImportBranches(const std::string& path, const std::string& objdumpTool) {
    const std::string objdump = ShellQuote(objdumpTool);
    std::set<std::uint64_t> slots;
    {
        std::istringstream in(Output(objdump + " -p " + ShellQuote(path)));
        // Matches a row of objdump's import table; the captured last column is the address,
        // relative to the image base, of the descriptor's first slot.
        const std::regex descriptor(R"(^ [0-9a-f]{8}\t[0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} ([0-9a-f]{8})$)");
        // A hint in decimal, or an ordinal in hexadecimal ("000000009", "00000000a").
        const std::regex function(R"(^\t[0-9a-f]+\t\s*[0-9a-f]+\s+\S+$)");
        std::uint64_t base = 0, slot = 0;
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("ImageBase", 0) == 0)
                base = std::stoull(line.substr(line.find_last_of('\t') + 1), nullptr, 16);
            if (std::regex_match(line, m, descriptor)) slot = base + std::stoull(m[1], nullptr, 16);
            // Each function row takes the current slot and moves on by 8 bytes, the size of a
            // PE32+ entry: from 0x140008200 the next is 0x140008208. This relies on the rows
            // following their descriptor in table order.
            if (std::regex_match(line, m, function)) slots.insert(std::exchange(slot, slot + 8));
        }
    }
    std::vector<ObjdumpRow> rows;
    {
        std::istringstream in(Output(objdump + " -d -w -M intel " + ShellQuote(path)));
        for (std::string line; std::getline(in, line);)
            if (std::optional<ObjdumpRow> row = ParseObjdumpRow(line)) rows.push_back(*row);
    }
    std::set<std::uint64_t> branches, thunks;
    auto isBranch = [](const std::string& text) {
        return text.find("call") != std::string::npos || text.find("jmp") != std::string::npos;
    };
    for (const ObjdumpRow& r : rows) {
        const std::optional<std::uint64_t> target = ResolvedTarget(r.Text);
        if (!isBranch(r.Text) || !target || !slots.count(*target)) continue;
        branches.insert(r.Address);
        if (r.Text.find("jmp") != std::string::npos) thunks.insert(r.Address);
    }
    // A pass of its own, since a call may stand before its thunk in the code. Addresses found here
    // are not added to thunks, so a jump to a jump to a thunk is not followed.
    for (const ObjdumpRow& r : rows) {
        if (r.Bytes.rfind("e8 ", 0) != 0 && r.Bytes.rfind("e9 ", 0) != 0) continue;
        const std::size_t at = r.Text.find("0x");
        // stoull stops at the first character that is no hex digit, so a symbol name after the
        // address does no harm.
        if (at != std::string::npos && thunks.count(std::stoull(r.Text.substr(at), nullptr, 16)))
            branches.insert(r.Address);
    }
    return branches;
}

// A reference heading sets the flag and the next code line with a 16-digit address uses it up, so
// several headings above one line still give one address.
std::set<std::uint64_t> ListedImportBranches(const std::string& listing) {
    std::set<std::uint64_t> branches;
    std::istringstream in(listing);
    bool reference = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("* Reference To: ", 0) == 0) reference = true;
        if (!reference || line.size() < 19 || line[0] != ':' || line[17] != ' ') continue;
        branches.insert(std::stoull(line.substr(1, 16), nullptr, 16));
        reference = false;
    }
    return branches;
}

Coverage CompareWithObjdump(const std::string& program, const std::string& objdumpTool) {
    Coverage c;
    const ToolRun run = RunTool(ShellQuote(program));
    if (run.Status != 0) {
        c.Error = "the batch tool failed on " + program + ": " + run.Err;
        return c;
    }
    const std::map<std::size_t, Instruction> ours = ListingLines(run.Out);
    const std::map<std::size_t, Instruction> theirs = ObjdumpLines(program, objdumpTool, c.Error);
    // Past this check ours has at least one entry, which begin() and rbegin() below need.
    if (ours.empty() || !c.Error.empty()) {
        if (c.Error.empty()) c.Error = "no code lines in the listing of " + program;
        return c;
    }
    // The bytes the listing shows as zero filler.
    std::set<std::size_t> filler;
    for (const auto& [address, line] : ours)
        if (line.Zero && line.Text.rfind("db ", 0) == 0)
            for (std::size_t k = 0; k < line.Length; ++k)
                filler.insert(address + k);
    const std::size_t first = ours.begin()->first;
    // One past the last listed byte; objdump's instructions outside first to end are not counted
    // against the listing.
    const std::size_t end = ours.rbegin()->first + ours.rbegin()->second.Length;
    for (const auto& [address, instruction] : theirs) {
        if (address < first || address >= end || instruction.Zero || filler.count(address)) continue;
        // Each counter from here on counts a part of the one before it, so an instruction drops
        // out at the first test it fails.
        ++c.ObjdumpStarts;
        const auto line = ours.find(address);
        if (line == ours.end()) continue;
        ++c.SharedStarts;
        if (line->second.Length != instruction.Length) continue;
        ++c.Aligned;
        const std::string mine = FoldOurs(line->second.Text).Mnemonic;
        const std::string objdump = FoldObjdump(instruction.Text).Mnemonic;
        // Neither knows an instruction there.
        const bool undefined =
            instruction.Text.find("(bad)") != std::string::npos && line->second.Text.rfind("db ", 0) == 0;
        if (SameMnemonic(mine, objdump) || undefined) {
            ++c.SameMnemonic;
        } else {
            ++c.MnemonicDifferences[mine + " | " + objdump];
        }
    }
    return c;
}

} // namespace zorbix::test
