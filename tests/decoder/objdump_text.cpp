#include "decoder/objdump_text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace zorbix::test {
namespace {

// A Number leaves Text empty and a Word or Mark leaves Value at 0, so check Is before using
// either.
struct Token {
    enum Kind { Word, Number, Mark } Is;
    std::string Text;    // Word: lower case; Mark: the one character
    std::uint64_t Value; // Number
};

bool WordChar(char c) {
    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' ||
           c == '.';
}

// ours: numbers are runs of upper-case hex digits and digits, words start with a lower-case
// letter. objdump: lower case throughout, numbers "0x..." or decimal.
std::vector<Token> Tokenize(std::string_view text, bool ours) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (std::islower(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < text.size() && WordChar(text[j]))
                ++j;
            tokens.push_back({Token::Word, std::string(text.substr(i, j - i)), 0});
            i = j;
        } else if (std::isxdigit(static_cast<unsigned char>(c)) &&
                   (ours || std::isdigit(static_cast<unsigned char>(c)))) {
            std::size_t j = i;
            int base = 16;
            if (!ours) {
                if (text.compare(i, 2, "0x") == 0) {
                    j = i + 2;
                } else {
                    base = 10;
                }
            }
            const std::size_t digits = j;
            while (j < text.size() && (base == 16 ? std::isxdigit(static_cast<unsigned char>(text[j]))
                                                  : std::isdigit(static_cast<unsigned char>(text[j]))))
                ++j;
            const std::string number(text.substr(digits, j - digits));
            tokens.push_back({Token::Number, {}, number.empty() ? 0 : std::stoull(number, nullptr, base)});
            i = j;
        } else {
            tokens.push_back({Token::Mark, std::string(1, c), 0});
            ++i;
        }
    }
    return tokens;
}

bool IsWord(const Token& t, std::string_view w) { return t.Is == Token::Word && t.Text == w; }
bool IsMark(const Token& t, char c) { return t.Is == Token::Mark && t.Text[0] == c; }

// The word alone does not prove a size. Fold drops it only when "ptr" or "bcst" follows.
bool SizeWord(const Token& t) {
    static const char* const words[] = {"byte",  "word",    "dword",   "fword",   "qword",
                                        "tbyte", "xmmword", "ymmword", "zmmword", "oword"};
    if (t.Is != Token::Word) return false;
    for (const char* w : words)
        if (t.Text == w) return true;
    return false;
}

// Matches exactly cs, ds, es, fs, gs and ss.
bool SegmentWord(const Token& t) {
    return t.Is == Token::Word && t.Text.size() == 2 && t.Text[1] == 's' &&
           std::string_view("cdefgs").find(t.Text[0]) != std::string_view::npos;
}

// Words objdump writes in front of a mnemonic for prefixes it keeps, "rex.W" and the like
// among them.
bool PrefixWord(const Token& t) {
    static const char* const words[] = {"data16", "data32", "addr16", "addr32", "bnd",   "notrack",
                                        "rep",    "repz",   "repnz",  "repe",   "repne", "lock"};
    if (SegmentWord(t)) return true;
    if (t.Is != Token::Word) return false;
    if (t.Text == "rex" || t.Text.rfind("rex.", 0) == 0) return true;
    for (const char* w : words)
        if (t.Text == w) return true;
    return false;
}

// Lower case without leading zeros, the one number format both sides end up with. The longest
// result is 18 characters and the terminator.
std::string Hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

// The inside of a memory operand, tokens [from, to): base and index registers in their order,
// a scale of 1 and the pseudo index eiz left out, the displacement last and only when not 0.
std::string FoldMemory(const std::vector<Token>& t, std::size_t from, std::size_t to) {
    std::string registers;
    std::int64_t disp = 0;
    bool negative = false;
    for (std::size_t i = from; i < to; ++i) {
        if (IsMark(t[i], '+') || IsMark(t[i], '-')) {
            negative = IsMark(t[i], '-');
            continue;
        }
        std::string reg;
        std::uint64_t scale = 1;
        if (t[i].Is == Token::Number && i + 2 < to && IsMark(t[i + 1], '*')) {
            scale = t[i].Value; // ours: 4*ecx
            reg = t[i + 2].Text;
            i += 2;
        } else if (t[i].Is == Token::Word) {
            reg = t[i].Text;
            if (i + 2 < to && IsMark(t[i + 1], '*')) { // objdump: ecx*4
                scale = t[i + 2].Value;
                i += 2;
            }
        } else if (t[i].Is == Token::Number) {
            disp += negative ? -static_cast<std::int64_t>(t[i].Value) : static_cast<std::int64_t>(t[i].Value);
            continue;
        }
        if (reg == "eiz" || reg == "riz") continue;
        if (!registers.empty()) registers += '+';
        registers += reg;
        if (scale != 1) registers += "*" + std::to_string(scale);
    }
    std::string text = "[" + registers;
    if (disp != 0 || registers.empty()) {
        if (!registers.empty()) text += disp < 0 ? '-' : '+';
        text += Hex(static_cast<std::uint64_t>(disp < 0 && !registers.empty() ? -disp : disp) &
                    (registers.empty() ? 0xFFFFFFFFull : ~0ull));
    }
    return text + "]";
}

const std::map<std::string, std::string>& Aliases() {
    static const std::map<std::string, std::string> aliases = [] {
        std::map<std::string, std::string> m = {
            {"loope", "loopz"},  {"loopne", "loopnz"},  {"fwait", "wait"},       {"sal", "shl"},    {"xlatb", "xlat"},
            {"pushad", "pusha"}, {"popad", "popa"},     {"pushfd", "pushf"},     {"movabs", "mov"}, {"pushfq", "pushf"},
            {"popfq", "popf"},   {"sysretd", "sysret"}, {"sysexitd", "sysexit"},
        };
        // One name for every condition: the one the 0F rows of jumps and sets use.
        const std::pair<const char*, const char*> conditions[] = {
            {"c", "b"},   {"nae", "b"}, {"ae", "nb"}, {"nc", "nb"}, {"z", "e"},   {"nz", "ne"}, {"na", "be"},
            {"nbe", "a"}, {"pe", "p"},  {"po", "np"}, {"nge", "l"}, {"ge", "nl"}, {"ng", "le"}, {"nle", "g"}};
        for (const char* family : {"j", "set", "cmov", "fcmov"})
            for (const auto& [from, to] : conditions)
                m[std::string(family) + from] = std::string(family) + to;
        // objdump's "w" and "d" for the operand size of an instruction without a register.
        for (const char* name :
             {"pushf", "pusha", "popf", "popa", "leave", "iret", "enter", "frstor", "fnstenv", "fnsave", "fldenv",
              "sgdt",  "sidt",  "lgdt", "lidt", "push",  "pop",  "call",  "jmp",    "ret",     "retf",   "xbegin"}) {
            m[std::string(name) + "w"] = name;
            if (!m.count(std::string(name) + "d")) m[std::string(name) + "d"] = name;
        }
        return m;
    }();
    return aliases;
}

// objdump names the predicate of a compare in its mnemonic ("cmpltps", "vpcmpequb",
// "pclmulhqlqdq"); the listing gives it as the immediate.
std::string PredicateFree(const std::string& m) {
    static const char* const predicates[] = {
        "eq_uq", "eq_os", "eq_us", "neq_oq",  "neq_us", "neq_os",   "nge_uq",  "ngt_uq", "nlt_uq", "nle_uq", "lt_oq",
        "le_oq", "ge_oq", "gt_oq", "unord_s", "ord_s",  "false_os", "true_us", "unord",  "neq",    "nlt",    "nle",
        "ord",   "nge",   "ngt",   "false",   "true",   "eq",       "lt",      "le",     "ge",     "gt"};
    for (const char* start : {"vpcmp", "vcmp", "cmp"}) {
        if (m.rfind(start, 0) != 0) continue;
        for (const char* p : predicates) {
            const std::string head = std::string(start) + p;
            if (m.rfind(head, 0) != 0) continue;
            const std::string tail = m.substr(head.size());
            static const char* const tails[] = {"ps", "pd", "ss", "sd", "sh", "ph", "b",
                                                "w",  "d",  "q",  "ub", "uw", "ud", "uq"};
            for (const char* t : tails)
                if (tail == t) return start + tail;
        }
    }
    if (m.size() == 12 && m.rfind("pclmul", 0) == 0 && m.compare(10, 2, "dq") == 0) return "pclmulqdq";
    if (m.size() == 13 && m.rfind("vpclmul", 0) == 0 && m.compare(11, 2, "dq") == 0) return "vpclmulqdq";
    return m;
}

FoldedText Fold(std::string text, bool ours, std::uint64_t targetMask) {
    if (!ours) {
        // "[rip+0x10]   # 0x140001045": the operand is the address of the note.
        if (const std::optional<std::uint64_t> target = ResolvedTarget(text)) {
            text.erase(text.find('#'));
            for (const char* base : {"[rip", "[eip"}) {
                const std::size_t at = text.find(base);
                if (at == std::string::npos) continue;
                text.replace(at, text.find(']', at) - at, "[" + Hex(*target));
            }
        }
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // "st(3)" is a register name, not a number in parentheses.
    for (std::size_t at; (at = text.find("st(")) != std::string::npos;)
        if (at + 4 < text.size() && text[at + 4] == ')') {
            text.replace(at, 5, std::string("st") + text[at + 3]);
        } else {
            break;
        }
    // A broadcast: "{1to16}" after the memory operand, or objdump's "bcst" size word; and
    // objdump's note of the encoding it read.
    for (const char* note : {"{1to", "{evex}", "{vex}", "{vex3}", "(8087", "(287"})
        for (std::size_t at; (at = text.find(note)) != std::string::npos;)
            text.erase(at, text.find(note[0] == '{' ? '}' : ')', at) + 1 - at);

    const std::vector<Token> t = Tokenize(text, ours);
    FoldedText folded;
    std::size_t i = 0;
    while (i < t.size() && PrefixWord(t[i]) && !(i + 1 < t.size() && IsMark(t[i + 1], ':')))
        ++i;
    if (i < t.size() && t[i].Is == Token::Word) {
        folded.Mnemonic = t[i].Text;
        const auto alias = Aliases().find(folded.Mnemonic);
        if (alias != Aliases().end()) folded.Mnemonic = alias->second;
        ++i;
    }
    // objdump names the implicit operands of the string instructions and xlat; the listing
    // names the width in the mnemonic ("movsd") and leaves the operands out.
    static const char* const strings[] = {"movs", "cmps", "stos", "lods", "scas", "ins", "outs"};
    for (const char* name : strings) {
        if (!ours && folded.Mnemonic == name) {
            for (std::size_t k = i; k < t.size(); ++k) {
                if (IsWord(t[k], "byte") || IsWord(t[k], "word") || IsWord(t[k], "dword") || IsWord(t[k], "qword")) {
                    folded.Mnemonic += t[k].Text[0] == 'b'   ? 'b'
                                       : t[k].Text[0] == 'w' ? 'w'
                                       : t[k].Text[0] == 'd' ? 'd'
                                                             : 'q';
                    break;
                }
            }
            return folded;
        }
    }
    if (!ours && folded.Mnemonic == "xlat") return folded;
    std::string& out = folded.Operands;
    for (; i < t.size(); ++i) {
        if (SizeWord(t[i]) && i + 1 < t.size() && (IsWord(t[i + 1], "ptr") || IsWord(t[i + 1], "bcst"))) {
            ++i;
        } else if (SegmentWord(t[i]) && i + 1 < t.size() && IsMark(t[i + 1], ':')) {
            ++i;
            // objdump's bare address after a segment: "ds:0x403000".
            if (i + 1 < t.size() && t[i + 1].Is == Token::Number) {
                out += FoldMemory(t, i + 1, i + 2);
                ++i;
            }
        } else if (IsMark(t[i], '[')) {
            std::size_t end = i;
            while (end < t.size() && !IsMark(t[end], ']'))
                ++end;
            out += FoldMemory(t, i + 1, end);
            i = end;
        } else if (IsMark(t[i], ',') && i + 1 < t.size() && IsMark(t[i + 1], '{')) {
            // ", {rn-sae}" and "{rn-sae}": the same operand.
        } else if (t[i].Is == Token::Number) {
            const bool branch =
                (folded.Mnemonic[0] == 'j' || folded.Mnemonic == "call" || folded.Mnemonic.rfind("loop", 0) == 0) &&
                text.find(':') == std::string::npos;
            out += Hex(branch ? t[i].Value & targetMask : t[i].Value);
        } else {
            out += t[i].Text;
        }
    }
    // "{sae}" and the rounding modes stand after the register they go with in objdump's text and
    // last in ours: last in both.
    for (std::size_t open = out.find('{'); open != std::string::npos; open = out.find('{', open + 1)) {
        const std::size_t close = out.find('}', open);
        if (close == std::string::npos || out.compare(close - 3, 3, "sae") != 0) continue;
        const std::string mark = out.substr(open, close + 1 - open);
        out.erase(open, mark.size());
        out += mark;
        break;
    }
    // xchg exchanges: its operands in either order.
    const std::size_t comma = out.find(',');
    if (folded.Mnemonic == "xchg" && comma != std::string::npos && out.substr(comma + 1) < out.substr(0, comma))
        out = out.substr(comma + 1) + "," + out.substr(0, comma);
    // One stack register: "fcom st(1)" and the listing's "fcom st, st(1)".
    if (out.size() == 6 && out.compare(0, 5, "st,st") == 0) out.erase(0, 3);
    return folded;
}

} // namespace

// Skips the four characters of "# 0x" and reads hex digits until something else comes, so a symbol
// name after the address does no harm.
std::optional<std::uint64_t> ResolvedTarget(std::string_view text) {
    const std::size_t note = text.find("# 0x");
    if (note == std::string_view::npos) return std::nullopt;
    return std::stoull(std::string(text.substr(note + 4)), nullptr, 16);
}

// Expects address, colon, tab, bytes, tab, text. Headings lack the colon and tab, and lines that
// only continue the bytes lack the second tab; both give nullopt.
std::optional<ObjdumpRow> ParseObjdumpRow(const std::string& line) {
    const std::size_t colon = line.find(":\t");
    if (colon == std::string::npos) return std::nullopt;
    const std::size_t tab = line.find('\t', colon + 2);
    if (tab == std::string::npos) return std::nullopt;
    ObjdumpRow row;
    row.Address = std::stoul(line.substr(0, colon), nullptr, 16);
    // Kept as printed, padding included; only Text is trimmed.
    row.Bytes = line.substr(colon + 2, tab - colon - 2);
    row.Text = line.substr(tab + 1);
    while (!row.Text.empty() && (row.Text.back() == '\n' || row.Text.back() == ' '))
        row.Text.pop_back();
    return row;
}

// The plain name is tried first because some instructions really carry the predicate in their
// name, as "vpcmpeqd" does, and our text may spell it that way too. Only mnemonics are judged: a
// predicate given as an immediate remains in the operands of our side.
bool SameMnemonic(const std::string& ours, const std::string& objdump) {
    return ours == objdump || ours == PredicateFree(objdump);
}

FoldedText FoldOurs(std::string_view text) { return Fold(std::string(text), true, ~std::uint64_t{0}); }

FoldedText FoldObjdump(std::string_view text, std::uint64_t targetMask) {
    return Fold(std::string(text), false, targetMask);
}

} // namespace zorbix::test
