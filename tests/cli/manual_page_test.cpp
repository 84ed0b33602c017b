// The manual page, --help and --version tell the same story, and the install target puts the
// tool and its page where a system looks for them.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/version.h"
#include "support/run_tool.h"

namespace zorbix {
namespace {

using test::ReadFileText;
using test::RunTool;
using test::ShellQuote;

// The page's text without the font escapes, with its dashes and quotes as they print.
std::string PlainRoff(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\\(dq)"), "\"");
}

std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    const std::regex option(R"((?:^|[\s\[|,])(--?[A-Za-z0-9][A-Za-z0-9-]*|--)(?=[\s\],|]|$))");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        options.insert((*it)[1]);
    return options;
}

// The text of the page's section title, up to the next section.
std::string Section(const std::string& page, const std::string& title) {
    const std::size_t start = page.find("\n.SH " + title + "\n");
    if (start == std::string::npos) return {};
    const std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The tags of the .TP entries of a section: the lines that name the options.
std::string Tags(const std::string& section) {
    std::string tags;
    for (std::size_t at = section.find("\n.TP\n"); at != std::string::npos; at = section.find("\n.TP\n", at + 1)) {
        const std::size_t line = at + 5;
        std::string tag = section.substr(line, section.find('\n', line) - line);
        tag = std::regex_replace(tag, std::regex(R"(^\.[A-Z]+ )"), "");
        tags += std::regex_replace(tag, std::regex("\""), "") + "\n";
    }
    return tags;
}

TEST(ManualPage, NamesExactlyTheOptionsOfHelp) {
    const test::ToolRun help = RunTool("--help");
    ASSERT_EQ(help.Status, 0);
    const std::string page = PlainRoff(ReadFileText(ZORBIX_MAN_PAGE));
    const std::set<std::string> fromHelp = OptionsIn(help.Out);
    EXPECT_EQ(fromHelp, (std::set<std::string>{"--offset", "--16", "--32", "--no-xrefs", "-o", "--project", "--", "-h",
                                               "--help", "--version"}));
    EXPECT_EQ(OptionsIn(Tags(Section(page, "OPTIONS"))), fromHelp);
    for (const std::string& option : fromHelp)
        EXPECT_NE(Section(page, "SYNOPSIS").find(option), std::string::npos) << option;
    // The exit statuses of --help, each with its entry.
    std::string statuses;
    const std::string exitLine = help.Out.substr(help.Out.find("Exit status:"));
    const std::regex status(R"([:,] (\d) )");
    for (std::sregex_iterator it(exitLine.begin(), exitLine.end(), status), end; it != end; ++it)
        statuses += (*it)[1].str() + "\n";
    EXPECT_EQ(statuses, "0\n1\n2\n");
    EXPECT_EQ(Tags(Section(page, "\"EXIT STATUS\"")), statuses);
}

TEST(ManualPage, CarriesTheVersionThatTheToolShows) {
    const test::ToolRun version = RunTool("--version");
    ASSERT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind(std::string("zorbix-dasm (zorbix) ") + ZORBIX_VERSION + "\n", 0), 0u);
    EXPECT_EQ(version.Err, "");
    const std::string page = ReadFileText(ZORBIX_MAN_PAGE);
    EXPECT_EQ(page.rfind(std::string(".TH ZORBIX-DASM 1 \"\" \"zorbix ") + ZORBIX_VERSION + "\"", 0), 0u);
}

TEST(ManualPage, IsInstalledBesideTheTool) {
    test::TempDir dir;
    const std::string command = ShellQuote(ZORBIX_CMAKE_COMMAND) + " --install " + ShellQuote(ZORBIX_BUILD_DIR) +
                                " --prefix " + ShellQuote(dir.Path().string()) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFileText(dir.Path() / "share/man/man1/zorbix-dasm.1"), ReadFileText(ZORBIX_MAN_PAGE));
    EXPECT_EQ(ReadFileText(dir.Path() / "bin/zorbix-dasm"), ReadFileText(ZORBIX_DASM_PATH));
}

} // namespace
} // namespace zorbix
