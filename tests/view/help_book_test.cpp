// The help file: a topic for every command, links that lead to topics, the copy built into the
// program, the places it is looked for, and the contents for a topic it lacks.
#include "view/help_book.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "commands/command_table.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

// These tests hold the shipped help file, its parser and its lookup to one another. SourceHelpFile
// reads the file from the source tree, ParseHelpBook splits such text into a head and topics keyed
// by section id, and HelpPage joins the head with one topic. The first two tests need the real
// file, while the others make small books of their own, so that each fallback can be provoked by
// itself.
std::string SourceHelpFile() {
    // Binary mode keeps the line endings as they are, since the built-in copy is compared with
    // this text byte for byte.
    std::ifstream in(std::filesystem::path(ZORBIX_SOURCE_DIR) / "resources" / HelpFileName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HelpFile, HasATopicForEveryCommandAndEveryLinkLeadsToATopic) {
    const std::string text = SourceHelpFile();
    ASSERT_FALSE(text.empty());
    const HelpBook book = ParseHelpBook(text);
    for (const Command& c : CommandTable()) {
        // A topic's key is the command's Id in decimal, the same form as the section id "24356"
        // further down.
        const std::string key = std::to_string(static_cast<unsigned>(c.Id));
        EXPECT_TRUE(HasTopic(book, key)) << key;
        EXPECT_NE(book.Topics.at(key).find("<h1>"), std::string::npos) << key;
    }
    for (std::string_view named : {ContentsTopic, HelpOnHelpTopic})
        EXPECT_TRUE(HasTopic(book, named)) << named;
    const std::regex link("href=\"#([^\"]*)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it, ++links)
        EXPECT_TRUE(HasTopic(book, (*it)[1].str())) << (*it)[1];
    // Without a lower bound the loop above would also pass if the pattern matched no link at all.
    EXPECT_GT(links, 60);
    // The contents reaches every command's topic.
    for (const Command& c : CommandTable())
        EXPECT_NE(book.Topics.at("contents").find("href=\"#" + std::to_string(static_cast<unsigned>(c.Id)) + "\""),
                  std::string::npos)
            << int(c.Id);
}

TEST(HelpFile, TheBuiltInCopyIsTheFile) { EXPECT_EQ(BuiltInHelpText(), SourceHelpFile()); }

TEST(HelpFile, PagesCarryTheHeadAndAKeyWithoutATopicGivesTheContents) {
    const HelpBook book = ParseHelpBook("<html><head><title>T</title></head>\n<body>\n"
                                        "<section id=\"contents\"><h1>C</h1></section>\n"
                                        "<section id=\"24356\"><h1>Goto Page</h1></section>\n"
                                        "<section id=\"broken\"><h1>no end");
    // The third section is never closed, so it must not become a topic.
    EXPECT_EQ(book.Topics.size(), 2u);
    EXPECT_EQ(HelpPage(book, "24356"),
              "<html><head><title>T</title></head>\n<body><h1>Goto Page</h1></body>\n</html>\n");
    EXPECT_EQ(HelpPage(book, "12345"), HelpPage(book, "contents"));
    // With neither head nor sections, both parts stay empty and only the fixed closing tags
    // remain.
    EXPECT_EQ(HelpPage(ParseHelpBook("not html at all"), "contents"), "<body></body>\n</html>\n");
}

TEST(HelpFile, SearchedInTheStartDirectoryBesideTheProgramInShareAndThenBuiltIn) {
    test::TempDir dir;
    const std::filesystem::path start = dir.Path() / "start", program = dir.Path() / "prefix" / "bin";
    const std::vector<std::filesystem::path> path = HelpFileSearchPath(StartHelpFilePath(start), program);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0], start / "ORLENIX5.HLP");
    EXPECT_EQ(path[1], program / "ORLENIX5.HLP");
    EXPECT_EQ(std::filesystem::weakly_canonical(path[2]), dir.Path() / "prefix" / "share" / "zorbix" / "ORLENIX5.HLP");

    auto help = [](const char* title) {
        const std::string text = std::string("<html><head><title>") + title +
                                 "</title></head><body><section id=\"contents\">x</section></body></html>";
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    // The files are now added from the last place searched to the first, so each new one has to
    // win over those already there. In the opposite order the first file would hide the later ones
    // and their places would go unchecked.
    std::filesystem::create_directories(program);
    EXPECT_EQ(LoadHelpBook(path).Head, ParseHelpBook(BuiltInHelpText()).Head);
    dir.Write("prefix/share/zorbix/ORLENIX5.HLP", help("share"));
    EXPECT_EQ(LoadHelpBook(path).Head, "<html><head><title>share</title></head>");
    dir.Write("prefix/bin/ORLENIX5.HLP", help("beside"));
    EXPECT_EQ(LoadHelpBook(path).Head, "<html><head><title>beside</title></head>");
    // A help file of another kind under the same name is passed over.
    dir.Write("start/ORLENIX5.HLP", {0x3F, 0x5F, 0x03, 0x00, 0x00, 0x01});
    EXPECT_EQ(LoadHelpBook(path).Head, "<html><head><title>beside</title></head>");
    dir.Write("start/ORLENIX5.HLP", help("start"));
    EXPECT_EQ(LoadHelpBook(path).Head, "<html><head><title>start</title></head>");
}

} // namespace
} // namespace zorbix
