#include "cli/options.h"

#include <string_view>

namespace zorbix {

namespace {

// The --offset text as the dialog's field of eight characters would hold it: leading zeros
// beyond eight digits do not count. Nothing for a number of more than eight digits, which does
// not fit 32 bits; a text that is no number stays as it is, for the load to refuse.
std::optional<std::string> OffsetText(std::string_view text) {
    while (text.size() > 8 && text.front() == '0')
        text.remove_prefix(1);
    if (text.size() > 8 && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos)
        return std::nullopt;
    return std::string(text);
}

} // namespace

const char* const UsageText =
    "usage: zorbix-dasm [--offset HEX] [--16 | --32] [--no-xrefs] [-o FILE [--project]] [--] INPUT\n"
    "       zorbix-dasm --help | --version\n"
    "  Writes the disassembly listing of INPUT (PE, NE, LE, or raw code) to FILE or stdout.\n"
    "  --offset HEX  start offset of a raw binary file, in hexadecimal (default 00000000)\n"
    "  --16, --32    take a raw binary file as 16-bit or 32-bit code (default: 16-bit for\n"
    "                .com files, else 32-bit)\n"
    "  -o FILE       write the listing to FILE instead of stdout; a regular FILE appears or\n"
    "                is replaced only when the whole listing has been written\n"
    "  --project     save FILE as the program's Save command does, with the project file beside\n"
    "                it (FILE minus its last three characters, plus \"opj\")\n"
    "  --no-xrefs    the classic listing: no cross-reference blocks and no function banners\n"
    "  --            take the next argument as INPUT even if it begins with -\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the name and version and exit\n"
    "Exit status: 0 listing written, 1 load failed or listing not written, 2 usage error.\n";

std::optional<Options> ParseArguments(int argc, char** argv, std::string& problem) {
    Options o;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
            if (!o.Input.empty()) return std::nullopt;
            o.Input = a;
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "-h" || a == "--help") {
            o.Help = true;
            return o;
        } else if (a == "--version") {
            o.Version = true;
            return o;
        } else if ((a == "--offset" || a == "-o") && i + 1 < argc) {
            std::string& value = a == "-o" ? o.Output : o.Raw.OffsetText;
            value = argv[++i];
            if (value.empty() && a == "-o") return std::nullopt;
        } else if (a == "--no-xrefs") {
            o.CrossReferences = false;
        } else if (a == "--project") {
            o.Project = true;
        } else if ((a == "--16" || a == "--32") && !o.Raw.SixteenBit) {
            o.Raw.SixteenBit = a == "--16";
        } else {
            return std::nullopt;
        }
    }
    if (o.Input.empty() || (o.Project && o.Output.empty())) return std::nullopt;
    const std::optional<std::string> offset = OffsetText(o.Raw.OffsetText);
    if (!offset) {
        problem = "--offset " + o.Raw.OffsetText + ": more than 32 bits";
        return std::nullopt;
    }
    o.Raw.OffsetText = *offset;
    return o;
}

} // namespace zorbix
