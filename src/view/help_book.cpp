/*
 * Splits the help file into a head and topics by plain text search, and joins the head with one
 * topic to make a page. LoadHelpBook tries the files in the order of the search path and takes the
 * first that parses to a book with a contents topic. The built-in text goes through the same
 * parser when none does.
 */
#include "view/help_book.h"

#include <optional>

#include "base/regular_file.h"

namespace zorbix {

namespace {

// Help files are small; anything much larger is no help file of ours. Only a regular file is read:
// a FIFO of the name would hold the program for ever.
constexpr std::size_t MaxHelpFileBytes = 16 << 20;

} // namespace

HelpBook ParseHelpBook(std::string_view html) {
    HelpBook book;
    // Without a body tag the head stays empty, but the topics are still read.
    const std::size_t body = html.find("<body");
    book.Head = std::string(html.substr(0, body == std::string_view::npos ? 0 : body));
    constexpr std::string_view Open = "<section id=\"", Close = "</section>";
    for (std::size_t at = html.find(Open); at != std::string_view::npos; at = html.find(Open, at)) {
        const std::size_t idStart = at + Open.size();
        const std::size_t idEnd = html.find('"', idStart);
        const std::size_t tagEnd = idEnd == std::string_view::npos ? idEnd : html.find('>', idEnd);
        const std::size_t end = tagEnd == std::string_view::npos ? tagEnd : html.find(Close, tagEnd);
        // A section that is cut off ends the search; the topics found before it are kept.
        if (end == std::string_view::npos) break;
        // emplace keeps the first of two sections with the same id. The text runs to the next
        // closing tag, so sections can't be nested.
        book.Topics.emplace(html.substr(idStart, idEnd - idStart), html.substr(tagEnd + 1, end - tagEnd - 1));
        at = end + Close.size();
    }
    return book;
}

bool HasTopic(const HelpBook& book, std::string_view key) { return book.Topics.contains(key); }

std::string HelpPage(const HelpBook& book, std::string_view key) {
    auto topic = book.Topics.find(key);
    if (topic == book.Topics.end()) topic = book.Topics.find(ContentsTopic);
    // The conditional makes a temporary string, which lives as long as the reference bound to it.
    const std::string& inner = topic == book.Topics.end() ? std::string() : topic->second;
    return book.Head + "<body>" + inner + "</body>\n</html>\n";
}

std::filesystem::path StartHelpFilePath(const std::filesystem::path& startDir) { return startDir / HelpFileName; }

std::vector<std::filesystem::path> HelpFileSearchPath(const std::filesystem::path& helpFilePath,
                                                      const std::filesystem::path& programDir) {
    return {helpFilePath, programDir / HelpFileName, programDir / ".." / "share" / "zorbix" / HelpFileName};
}

HelpBook LoadHelpBook(const std::vector<std::filesystem::path>& searchPath) {
    for (const std::filesystem::path& path : searchPath) {
        const std::optional<std::string> text = ReadRegularFileHead(path.string(), MaxHelpFileBytes);
        // A file that can't be read is passed over, like one without contents.
        if (!text) continue;
        HelpBook book = ParseHelpBook(*text);
        if (HasTopic(book, ContentsTopic)) return book;
    }
    return ParseHelpBook(BuiltInHelpText());
}

} // namespace zorbix
