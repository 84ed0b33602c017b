/*
 * Two constant tables translate the codes of a mangled name into text, each scanned in order for
 * an exact match. ApplyToken looks up a whole token through OperatorText, while ParameterList asks
 * FindTypeCode about one character at a time and lets the row steer its loop. Both callers lower
 * the case first, as an upper-case code matches nothing here.
 */
#include "demangle/demangle_codes.h"

namespace zorbix {

namespace {

struct OperatorCode {
    std::string_view code;
    std::string_view text;
};

constexpr OperatorCode kOperatorCodes[] = {
    {"badd", "operator +"},       {"bdiv", "operator /"},   {"blsh", "operator <<"},    {"brsh", "operator >>"},
    {"bmul", "operator *"},       {"bnew", "operator new"}, {"bnwa", "operator new[]"}, {"bdla", "operator delete[]"},
    {"bdele", "operator delete"}, {"brdiv", "operator /="}, {"basg", "operator ="},     {"beql", "operator =="},
    {"bneq", "operator !="},      {"bcall", "operator ()"}, {"bror", "operator |="},    {"bcmp", "operator ~()"},
    {"brand", "operator &="},     {"brxor", "operator ^="}, {"bsubs", "operator []"},
};

// clang-format off
constexpr TypeCode kTypeCodes[] = {
    // code  part            write              text      then
    {'v', TypePart::Base, TypeWrite::Replace, "void",   TypeThen::End},
    {'c', TypePart::Base, TypeWrite::Replace, "char",   TypeThen::End},
    {'i', TypePart::Base, TypeWrite::Replace, "int",    TypeThen::End},
    {'l', TypePart::Base, TypeWrite::Replace, "long",   TypeThen::End},
    {'d', TypePart::Base, TypeWrite::Replace, "double", TypeThen::End},
    {'x', TypePart::Cv,   TypeWrite::Replace, "const ", TypeThen::Continue},
    {'u', TypePart::Cv,   TypeWrite::Replace, "u",      TypeThen::Continue}, // "uint", "ulong"
    {'z', TypePart::None, TypeWrite::Replace, "",       TypeThen::Continue},
    {'p', TypePart::Ptr,  TypeWrite::Append,  "*",      TypeThen::Continue},
    {'m', TypePart::Ptr,  TypeWrite::Append,  "*",      TypeThen::Continue},
    {'n', TypePart::Ptr,  TypeWrite::Append,  "*",      TypeThen::Continue},
    {'r', TypePart::Ptr,  TypeWrite::Replace, "&",      TypeThen::Continue}, // drops any "*"
};
// clang-format on

} // namespace

// The whole token must match. "bctr" and "bdtr" have no row because their text depends on the
// class name.
std::optional<std::string_view> OperatorText(std::string_view code) {
    for (const OperatorCode& row : kOperatorCodes)
        if (row.code == code) return row.text;
    return std::nullopt;
}

// A null result sends ParameterList on to digits, "q" and "t", so a row for one of those would
// take over its decoding. For "pxc" the rows give "*", "const " and "char", and the last ends the
// parameter as "const char*".
const TypeCode* FindTypeCode(char code) {
    for (const TypeCode& row : kTypeCodes)
        if (row.code == code) return &row;
    return nullptr;
}

} // namespace zorbix
