#pragma once
// The command ids: menu items, toolbar buttons and accelerators send these.
#include <cstdint>

namespace zorbix {

enum class CommandId : std::uint16_t {
    FindNextButton = 120,
    HelpContents = 2001,
    HelpOnHelp = 2002,
    About = 2009,
    ContextHelp = 2010,
    Exit = 24310,
    Open = 24332,
    SaveText = 24333,
    Print = 24337,
    PrintSetup = 24338,
    PrintPreview = 24340,
    FindText = 24351,
    FindNext = 24353,
    GotoCodeStart = 24354,
    GotoEntryPoint = 24355,
    GotoPage = 24356,
    Imports = 24357,
    Exports = 24358,
    StringReferences = 24359,
    ExecuteJump = 24360,
    ExecuteCall = 24361,
    ReturnFromCall = 24362,
    HexCode = 24363,
    HexData = 24364,
    ReturnFromJump = 24370,
    GotoCodeLocation = 24371,
    SelectFont = 24380,
    SaveDefaultFont = 24381,
    Resources = 24390,
    ShowDialog = 24391,
    OpenProject = 25332,
};

} // namespace zorbix
