#include "commands/command_layout.h"

namespace zorbix {

namespace {

using enum CommandId;
constexpr CommandId Sep = Separator;

constexpr CommandId FileItems[] = {Open, OpenProject, SaveText, Sep, PrintPreview, Print, PrintSetup, Sep, Exit};
constexpr CommandId SearchItems[] = {FindText, FindNext};
constexpr CommandId GotoItems[] = {GotoCodeStart, GotoEntryPoint, GotoPage,    GotoCodeLocation, Sep,
                                   ExecuteJump,   ReturnFromJump, ExecuteCall, ReturnFromCall};
constexpr CommandId DisplayItems[] = {Imports, Exports, StringReferences, Resources, ShowDialog, Sep, HexData, HexCode};
constexpr CommandId FontItems[] = {SelectFont, SaveDefaultFont};
constexpr CommandId HelpItems[] = {HelpContents, ContextHelp, Sep, About};

constexpr MenuLayout Menus[] = {
    {"&File", FileItems},       {"&Search", SearchItems}, {"&Goto", GotoItems},
    {"&Display", DisplayItems}, {"F&ont", FontItems},     {"&Help", HelpItems, "Access Online Help"},
};

constexpr DesktopKey Keys[] = {
    {Open, "Ctrl+O"},
    {SaveText, "Ctrl+S"},
    {FindText, "Ctrl+F"},
    {Print, "Ctrl+P"},
    {GotoCodeLocation, "Ctrl+G"},
    {HelpContents, "F1", true},
    {ContextHelp, "Shift+F1", true},
};

constexpr CommandId Toolbar[] = {
    Open,
    SaveText,
    Sep,
    FindText,
    FindNextButton,
    Sep,
    GotoCodeStart,
    GotoEntryPoint,
    GotoPage,
    GotoCodeLocation,
    Sep,
    ExecuteJump,
    ReturnFromJump,
    Sep,
    ExecuteCall,
    ReturnFromCall,
    Sep,
    Imports,
    Exports,
    Sep,
    StringReferences,
    Resources,
    HexData,
    Sep,
    HexCode,
    Sep,
    Print,
    PrintPreview,
    Sep,
    Sep,
    ContextHelp,
};

} // namespace

std::span<const MenuLayout> MenuBarLayout() { return Menus; }
std::span<const CommandId> ToolbarLayout() { return Toolbar; }
std::span<const DesktopKey> DesktopKeys() { return Keys; }

} // namespace zorbix
