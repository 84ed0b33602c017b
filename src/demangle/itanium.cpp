// Itanium C++ names through the C++ runtime's demangler, guarded against names that would make
// it print without end.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "demangle/demangle.h"

namespace zorbix {

namespace {

// The longest text one character of a name prints: a builtin type code ("y": "unsigned long
// long"), an operator code, "_GLOBAL__N" as "(anonymous namespace)", with the separators and
// brackets around it.
constexpr std::size_t PrintedPerCharacter = 32;

bool IsUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Codes that print a part of the name again: substitutions (S_, S0_), template parameters (T_,
// T0_, TL0__), function parameters (fp, fL), pack expansions (Dp, sp, sZ), and constructors and
// destructors (C1, D0), which repeat their class's name. Each can at most double what is printed
// up to it. Counted loosely: a match that is no such code only makes the bound larger.
int RepeatCodes(std::string_view name) {
    int count = 0;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const char c = name[i], next = name[i + 1];
        if ((c == 'S' || c == 'T') && (IsUpperOrDigit(next) || next == '_'))
            ++count;
        else if ((c == 'f' && (next == 'p' || next == 'L')) || (c == 'D' && next == 'p') ||
                 (c == 's' && (next == 'p' || next == 'Z')))
            ++count;
        else if ((c == 'C' && ((next >= '1' && next <= '5') || next == 'I')) ||
                 (c == 'D' && next >= '0' && next <= '5'))
            ++count;
    }
    return count;
}

// Whether the printed form of name surely fits in limit bytes: at most
// PrintedPerCharacter * (length + 1) * 2^codes.
bool PrintedFits(std::string_view name, std::size_t limit) {
    std::size_t bound = PrintedPerCharacter * (name.size() + 1);
    for (int n = RepeatCodes(name); n > 0; --n) {
        if (bound > limit / 2) return false;
        bound *= 2;
    }
    return bound <= limit;
}

} // namespace

std::optional<std::string> DemangleItaniumName(std::string_view name, std::size_t limit) {
    if (!name.starts_with("_Z") || !PrintedFits(name, limit)) return std::nullopt;
    const std::string text(name); // the runtime reads up to a terminating zero
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(text.c_str(), nullptr, nullptr, &status),
                                                          &std::free);
    if (status != 0 || !out) return std::nullopt;
    return std::string(out.get());
}

} // namespace zorbix
