#pragma once
// The help file "ORLENIX5.HLP": an HTML file whose body is a row of topics, each a
// <section id="..."> addressed by a command id or by a name, shown one at a time.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zorbix {

inline constexpr const char* HelpFileName = "ORLENIX5.HLP";
inline constexpr std::string_view ContentsTopic = "contents";
inline constexpr std::string_view HelpOnHelpTopic = "help-on-help";

struct HelpBook {
    std::string Head; // the file up to its body: title and style, set before every topic
    std::map<std::string, std::string, std::less<>> Topics; // by id, the HTML inside each section
};

HelpBook ParseHelpBook(std::string_view html);
bool HasTopic(const HelpBook& book, std::string_view key);
// The page of a topic as a whole HTML document; the contents for a key without a topic.
std::string HelpPage(const HelpBook& book, std::string_view key);

// The help file of the directory the program started in.
std::filesystem::path StartHelpFilePath(const std::filesystem::path& startDir);
// Where the help file is looked for, in order: the start directory's (helpFilePath), beside the
// program, and ../share/zorbix/ from there.
std::vector<std::filesystem::path> HelpFileSearchPath(const std::filesystem::path& helpFilePath,
                                                      const std::filesystem::path& programDir);
// The first file of the path that holds a contents topic, else the copy built into the program.
HelpBook LoadHelpBook(const std::vector<std::filesystem::path>& searchPath);
std::string_view BuiltInHelpText();

} // namespace zorbix
