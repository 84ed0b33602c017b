/*
 * Opens topics in the help window and fills the About box. Topic requests from the menu and from
 * context help meet in ShowHelpTopic, which checks the key against a book loaded on first use and
 * kept in HelpState. StartHelp sets the search paths and drops that book, so the next request
 * reads from the new paths.
 */
#include "commands/help_commands.h"

#include "app/version.h"
#include "commands/context_help.h"
#include "commands/shell_texts.h"

namespace zorbix {

namespace {

const HelpBook& Book(HelpState& help) {
    if (!help.Book) help.Book = LoadHelpBook(HelpFileSearchPath(help.HelpFilePath, help.ProgramDir));
    return *help.Book;
}

} // namespace

void HelpContentsCommand(CommandContext& c) { ShowHelpTopic(c, ContentsTopic); }
void HelpOnHelpCommand(CommandContext& c) { ShowHelpTopic(c, HelpOnHelpTopic); }
void ContextHelpCommand(CommandContext& c) { EnterContextHelp(c); }

void AboutCommand(CommandContext& c) {
    // The name the caption shows, with the version the caption shows.
    c.Ui.AboutBox(AboutBoxTexts(ProgramNameText, ProgramVersionText, ZORBIX_COPYRIGHT, ZORBIX_SPECIAL_BUILD));
}

void StartHelp(HelpState& help, const std::string& startDir, const std::string& programDir) {
    help.HelpFilePath = StartHelpFilePath(startDir).string();
    help.ProgramDir = programDir;
    help.Book.reset();
}

void ShowHelpTopic(CommandContext& c, std::string_view key) {
    HelpState& help = c.State.Help;
    // Stays set when the user closes the window, so CloseHelpAtExit tells only whether help was
    // ever asked for.
    help.HelpOpened = true;
    c.Ui.ShowHelp(HasTopic(Book(help), key) ? key : ContentsTopic);
}

std::string HelpPageFor(HelpState& help, std::string_view key) { return HelpPage(Book(help), key); }

void CloseHelpAtExit(CommandContext& c) {
    if (c.State.Help.HelpOpened) c.Ui.CloseHelp();
}

AboutBoxData AboutBoxTexts(std::string_view productName, std::string_view version, std::string_view copyright,
                           std::string_view specialBuild) {
    AboutBoxData d{"About Orlenix", "Orlenix", "Version", std::string(copyright), std::string(specialBuild)};
    // Both parts are needed: "App" and "1.0" give "App Version 1.0".
    if (!productName.empty() && !version.empty())
        d.Version = std::string(productName) + " Version " + std::string(version);
    return d;
}

} // namespace zorbix
