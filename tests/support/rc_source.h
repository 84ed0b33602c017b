/*
 * ReadRcSource first collects the ids of the header, then walks the trimmed lines of the .rc file
 * with a single index. A statement that opens a block moves that index on to the block's END
 * itself, so blocks must be complete, with BEGIN and END on lines of their own. The helpers in
 * rc_detail cut a line into fields, keyword and text, and RcValue turns names into numbers by way
 * of the ids already read, which is why the header comes first.
 */
#pragma once
// Reads what the resource test program's .rc file says, so that tests compare the resources read
// from the built program with their source: the string tables, the dialogs and their controls,
// the menus, the accelerators and the version block. It knows the statements that file uses,
// one to a line, and the ids its header defines.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/resource_text.h"

namespace zorbix::test {

struct RcString {
    std::uint16_t Language = 0;
    std::uint16_t Id = 0;
    std::u16string Text;
};

// Width and Height mean something only when HasSize is set; otherwise they stay 0.
struct RcControl {
    std::string Keyword; // DEFPUSHBUTTON, EDITTEXT, CONTROL, ...
    std::string Class;   // CONTROL only
    std::uint32_t Id = 0;
    std::u16string Text;
    std::uint16_t TextNumber = 0; // ICON: the icon's id
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool HasSize = false;
};

// Without a FONT line PointSize stays 0 and FontName empty.
struct RcDialog {
    std::uint16_t Id = 0;
    bool Extended = false;
    int X = 0, Y = 0, Width = 0, Height = 0;
    std::u16string Caption;
    int PointSize = 0;
    std::u16string FontName;
    std::vector<RcControl> Controls;
};

// Items are kept in one flat list in source order, and Depth alone carries the nesting: a popup at
// depth 0 is followed by its own items at depth 1.
struct RcMenuItem {
    int Depth = 0;
    bool Popup = false, Separator = false;
    std::uint32_t Id = 0;
    std::u16string Text;
};

struct RcMenu {
    std::uint16_t Id = 0;
    bool Extended = false;
    std::vector<RcMenuItem> Items;
};

// Key keeps its quotes, if it has them; Options holds the fields after the command.
struct RcAccelerator {
    std::string Key; // as written: "O", "^C", VK_F1
    std::uint16_t Command = 0;
    std::vector<std::string> Options;
};

struct RcSource {
    std::map<std::string, long> Ids;
    std::vector<RcString> Strings;
    std::vector<RcDialog> Dialogs;
    std::vector<RcMenu> Menus;
    std::vector<RcAccelerator> Accelerators;
    std::vector<int> FileVersion, ProductVersion;
    std::vector<std::pair<std::u16string, std::u16string>> VersionStrings;
    std::vector<std::uint32_t> Translations; // language in the low half, code page in the high
};

namespace rc_detail {

// The carriage return goes too, so that lines of a file with CRLF endings still compare equal to
// "BEGIN" and "END".
inline std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The fields of a statement, split at the commas outside quotes.
inline std::vector<std::string> Fields(const std::string& line) {
    // Starts with one field, so even an empty line has an f[0] to look at.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        // A doubled quote inside a text switches the state twice and so leaves it as it was.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    for (std::string& f : fields)
        f = Trim(f);
    return fields;
}

// A quoted text: "" stands for a quote and \n, \t for a new line and a tab; UTF-8 inside.
inline std::u16string Unquote(const std::string& field) {
    std::string bytes;
    // The bounds leave out the first and last character, taken to be the quotes; a field shorter
    // than two characters gives an empty text.
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        if (field[i] == '"' && field[i + 1] == '"') {
            bytes += '"';
            ++i;
        } else if (field[i] == '\\' && (field[i + 1] == 'n' || field[i + 1] == 't')) {
            bytes += field[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            bytes += field[i];
        }
    }
    return Utf8Text(bytes);
}

// Splits at the first blank: "FONT 8" gives "FONT" and "8". A field without a blank comes back
// whole, with an empty second part.
inline std::pair<std::string, std::string> Keyword(const std::string& field) {
    const auto space = field.find_first_of(" \t");
    if (space == std::string::npos) return {field, {}};
    return {field.substr(0, space), Trim(field.substr(space))};
}

} // namespace rc_detail

// A number, or an id the header or the system headers define.
inline long RcValue(const RcSource& rc, const std::string& text) {
    static const std::map<std::string, long> system = {
        {"IDOK", 1},         {"IDCANCEL", 2},    {"VK_F1", 0x70},           {"VK_DELETE", 0x2E},
        {"LANG_ENGLISH", 9}, {"LANG_GERMAN", 7}, {"SUBLANG_ENGLISH_US", 1}, {"SUBLANG_GERMAN", 1}};
    // Base 0 lets the prefix decide, so 0x409 is read as hexadecimal.
    if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        return std::stol(text, nullptr, 0);
    if (auto it = rc.Ids.find(text); it != rc.Ids.end()) return it->second;
    if (auto it = system.find(text); it != system.end()) return it->second;
    // An unknown name fails the running test, but reading goes on with 0.
    ADD_FAILURE() << "no value for " << text;
    return 0;
}

inline RcSource ReadRcSource(const std::string& header, const std::string& rcFile) {
    using namespace rc_detail;
    RcSource rc;
    std::ifstream h(header);
    for (std::string line; std::getline(h, line);) {
        std::istringstream in(line);
        std::string define, name;
        long value;
        // Only a #define with a number after its name is kept; an include guard has no value and
        // drops out.
        if (in >> define >> name >> value && define == "#define") rc.Ids[name] = value;
    }
    std::ifstream in(rcFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(Trim(line));
    // Stays in force for the string tables that follow, until the next LANGUAGE statement.
    std::uint16_t language = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        const auto [first, rest] = Keyword(f[0]);
        if (first == "LANGUAGE") {
            // Primary language in the low 10 bits, sublanguage above: LANG_GERMAN, SUBLANG_GERMAN
            // gives 7 | 1 << 10 = 0x407.
            language = static_cast<std::uint16_t>(RcValue(rc, rest) | (RcValue(rc, f[1]) << 10));
        } else if (first == "STRINGTABLE") {
            // Steps over the statement and its BEGIN, and leaves i on END for the outer loop to
            // pass. The line is split at its first blank only, so commas in the text do no harm.
            for (i += 2; lines[i] != "END"; ++i) {
                const auto [id, text] = Keyword(lines[i]);
                rc.Strings.push_back({language, static_cast<std::uint16_t>(RcValue(rc, id)), Unquote(text)});
            }
        } else if (rest.starts_with("DIALOG")) {
            RcDialog d;
            d.Id = static_cast<std::uint16_t>(RcValue(rc, first));
            d.Extended = rest.starts_with("DIALOGEX");
            // Splitting at commas leaves X with the keyword: in "101 DIALOGEX 5, 6, 200, 100" rest
            // is "DIALOGEX 5" and f[1] is Y.
            d.X = std::stoi(Keyword(rest).second);
            d.Y = std::stoi(f[1]), d.Width = std::stoi(f[2]), d.Height = std::stoi(f[3]);
            // Of the lines before BEGIN only CAPTION and FONT are kept; others, such as a style,
            // are passed over.
            for (++i; lines[i] != "BEGIN"; ++i) {
                const std::vector<std::string> g = Fields(lines[i]);
                const auto [key, value] = Keyword(g[0]);
                if (key == "CAPTION") d.Caption = Unquote(value);
                if (key == "FONT") d.PointSize = std::stoi(value), d.FontName = Unquote(g[1]);
            }
            for (++i; lines[i] != "END"; ++i) {
                const std::vector<std::string> g = Fields(lines[i]);
                auto [keyword, text] = Keyword(g[0]);
                RcControl c;
                c.Keyword = keyword;
                // Controls without a text begin with the id.
                const bool noText =
                    keyword == "EDITTEXT" || keyword == "LISTBOX" || keyword == "COMBOBOX" || keyword == "SCROLLBAR";
                std::vector<std::string> args = g;
                args[0] = text;
                // The empty text put in front gives every control the same order, text, id, then
                // the rest, so the indexes below hold for all of them.
                if (noText) args.insert(args.begin(), "\"\"");
                if (keyword == "ICON")
                    c.TextNumber = static_cast<std::uint16_t>(RcValue(rc, args[0]));
                else
                    c.Text = Unquote(args[0]);
                c.Id = static_cast<std::uint32_t>(RcValue(rc, args[1]));
                std::size_t at = 2;
                if (keyword == "CONTROL") {
                    c.Class = args[2].substr(1, args[2].size() - 2);
                    at = 4; // past the class and the style
                }
                c.X = std::stoi(args[at]), c.Y = std::stoi(args[at + 1]);
                // The size may be left out: with at = 2, four arguments end at Y and six include
                // the width and height.
                c.HasSize = args.size() > at + 3;
                if (c.HasSize) c.Width = std::stoi(args[at + 2]), c.Height = std::stoi(args[at + 3]);
                d.Controls.push_back(c);
            }
            rc.Dialogs.push_back(d);
        } else if (rest == "MENU" || rest == "MENUEX") {
            RcMenu m;
            m.Id = static_cast<std::uint16_t>(RcValue(rc, first));
            m.Extended = rest == "MENUEX";
            // Items between BEGIN and END; a popup's items one level deeper.
            int depth = 0;
            // The menu's own BEGIN is skipped here and not counted, so the END met at depth 0
            // closes the menu, while one at a greater depth closes a popup. Any other line becomes
            // an item, so the block must hold no blank lines.
            for (i += 2;; ++i) {
                const std::vector<std::string> g = Fields(lines[i]);
                const auto [key, text] = Keyword(g[0]);
                if (key == "BEGIN") {
                    ++depth;
                } else if (key == "END") {
                    if (depth-- == 0) break;
                } else {
                    RcMenuItem item;
                    item.Depth = depth;
                    item.Popup = key == "POPUP";
                    // A plain menu writes the word SEPARATOR in place of the text; an extended one
                    // gives the type MFT_SEPARATOR as its third field.
                    item.Separator = text == "SEPARATOR" || (g.size() > 2 && g[2] == "MFT_SEPARATOR");
                    if (text != "SEPARATOR") item.Text = Unquote(text);
                    // An item without a second field, such as a popup of a plain menu, keeps the
                    // id 0.
                    if (g.size() > 1) item.Id = static_cast<std::uint32_t>(RcValue(rc, g[1]));
                    m.Items.push_back(item);
                }
            }
            rc.Menus.push_back(m);
        } else if (rest == "ACCELERATORS") {
            for (i += 2; lines[i] != "END"; ++i) {
                std::vector<std::string> g = Fields(lines[i]);
                // Needs at least a key and a command on the line, since the options are taken from
                // the third field on.
                RcAccelerator a{g[0], static_cast<std::uint16_t>(RcValue(rc, g[1])), {g.begin() + 2, g.end()}};
                rc.Accelerators.push_back(a);
            }
        } else if (first == "FILEVERSION" || first == "PRODUCTVERSION") {
            std::vector<int>& version = first == "FILEVERSION" ? rc.FileVersion : rc.ProductVersion;
            version = {std::stoi(rest), std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])};
        } else if (first == "VALUE" && rest == "\"Translation\"") {
            // Takes the fields in pairs: 0x409, 1200 becomes 0x04B00409. This branch must stand
            // before the general VALUE one, which would store the numbers as a version string.
            for (std::size_t k = 1; k + 1 < f.size(); k += 2)
                rc.Translations.push_back(static_cast<std::uint32_t>(RcValue(rc, f[k]) | RcValue(rc, f[k + 1]) << 16));
        } else if (first == "VALUE") {
            rc.VersionStrings.push_back({Unquote(rest), Unquote(f[1])});
        }
    }
    return rc;
}

} // namespace zorbix::test
