/*
 * Runs two modeless hex windows, one following the code at the listing's top line, one paging
 * through data. HexCodeOpen and HexDataOpen say which are open: the commands set them, idle work
 * refreshes only while they are set, and a close clears them.
 */
#include "commands/hex_commands.h"

#include "view/hex_code_display.h"

namespace zorbix {

namespace {

void RefreshCode(CommandContext& c) {
    DisassemblyState& s = c.State;
    if (RefreshHexCode(s.Hex, s.Image, s.Walk, s.Input, s.View.TopLineText) == HexRefresh::Shown)
        c.Ui.ShowHexWindow(HexWindow::Code, s.Hex.CodeContent);
}

bool& OpenFlag(HexState& hex, HexWindow which) { return which == HexWindow::Code ? hex.HexCodeOpen : hex.HexDataOpen; }

} // namespace

void HexCodeCommand(CommandContext& c) {
    HexState& hex = c.State.Hex;
    if (!hex.HexCodeOpen) {
        hex.HexCodeOpen = true;
        // An address left from an earlier opening must not count as already shown in the new
        // window.
        hex.HexCodeShownAddress.reset();
    }
    c.Ui.OpenHexWindow(HexWindow::Code);
    RefreshCode(c);
}

void HexDataCommand(CommandContext& c) {
    DisassemblyState& s = c.State;
    c.Ui.OpenHexWindow(HexWindow::Data);
    // An open window keeps its page and segment; starting the pages again would lose the user's
    // place.
    if (s.Hex.HexDataOpen) return;
    s.Hex.HexDataOpen = true;
    StartHexDataPages(s.Hex, s.Image);
    RefreshHexData(s.Hex, s.Image, s.Input);
    c.Ui.ShowHexWindow(HexWindow::Data, s.Hex.DataContent);
}

bool HexCodeEnabled(const DisassemblyState& s) { return s.View.ListingShown && s.View.TopLineText.starts_with(':'); }

bool HexDataEnabled(const DisassemblyState& s) { return s.View.ListingShown; }

void HexCodeIdleWork(CommandContext& c) {
    // While the top line is no code line, the window keeps its last content.
    if (c.State.Hex.HexCodeOpen && HexCodeEnabled(c.State)) RefreshCode(c);
}

void HexDataIdleWork(CommandContext& c) {
    DisassemblyState& s = c.State;
    if (s.Hex.HexDataOpen && FollowHexDataButtons(s.Hex, s.Image, s.Input))
        c.Ui.ShowHexWindow(HexWindow::Data, s.Hex.DataContent);
}

void HexDataButtonPressed(CommandContext& c, HexButton button) {
    // An accepted press draws nothing yet; HexDataIdleWork shows the result.
    if (!PressHexDataButton(c.State.Hex, c.State.Image, button)) c.Ui.Beep();
}

void HexCodeDoubleClicked(CommandContext& c) { c.Ui.Beep(); }

void HexWindowClosed(CommandContext& c, HexWindow which) { OpenFlag(c.State.Hex, which) = false; }

void AddHexDisplayClosers(CommandContext& c) {
    c.ModelessClosers.push_back([&c] {
        for (HexWindow which : {HexWindow::Code, HexWindow::Data}) {
            if (!OpenFlag(c.State.Hex, which)) continue;
            // Cleared before the close, so nothing that runs during it takes the window for open.
            OpenFlag(c.State.Hex, which) = false;
            c.Ui.CloseHexWindow(which);
        }
    });
}

} // namespace zorbix
