#pragma once
// Texts bound for a terminal: a file name can hold escape sequences that would rewrite the screen,
// or line breaks that would fake a line of its own, so control characters are shown quoted.
#include <string>
#include <string_view>

namespace zorbix {

// The text with each control character (below 32, and 127) written as \xHH; line breaks stay
// when keepLineBreaks is set, for messages whose own texts are cut into lines.
std::string TerminalText(std::string_view text, bool keepLineBreaks);

} // namespace zorbix
