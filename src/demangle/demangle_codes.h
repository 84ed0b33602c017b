#pragma once
#include <optional>
#include <string_view>

namespace zorbix {

// The code tables of the demangler, kept as data so they read like the mangling scheme itself.
// Codes are looked up in lower case.

// Text of an operator code ("badd" gives "operator +"); nothing for any other code.
std::optional<std::string_view> OperatorText(std::string_view code);

// One parameter type code that only fills a part of the parameter's text. The codes that need
// more than that (class-name lengths, function pointers, repeats) are decoded by hand.
enum class TypePart { None, Cv, Base, Ptr };
enum class TypeWrite { Replace, Append };
enum class TypeThen { End, Continue }; // Continue: the next code belongs to the same parameter

struct TypeCode {
    char code;
    TypePart part; // which part of the parameter's text the code writes
    TypeWrite write;
    std::string_view text;
    TypeThen then;
};

// The row of a type code; nullptr when the code is not one of them.
const TypeCode* FindTypeCode(char code);

} // namespace zorbix
