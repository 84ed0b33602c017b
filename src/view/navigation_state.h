#pragma once
// What navigation, text search and the reference lists keep between commands: the jump and call
// history, the Goto Code Location dialog's next values, where the searches go on from, the Find
// dialog's data, and the list windows with their pending searches.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "listing/code_address.h"

namespace zorbix {

// Execute Call saves its lines in slots 1 to 299; slot 0 is never used.
inline constexpr std::uint32_t ReturnStackSlots = 300;
inline constexpr std::uint32_t MaxReturnDepth = ReturnStackSlots - 1;
inline constexpr std::size_t MaxFindTextLength = 80;

struct FindState {
    FindDialogData FindData; // text and options as the dialog last sent them
    bool FindDialogOpen = false;
    bool FindNextRequested = false; // the toolbar's find next waits for the idle pass
    bool SearchDone = false;        // a text search ran in this listing: Find Next may repeat it
    bool SearchDown = true;
    bool SearchMatchCase = false;
};

// One entry of a list window, where it came from (its index in the export table), and what a
// search for it looks for when that is not its text.
struct ListEntry {
    std::string Text;
    std::uint32_t Source = 0;
    std::string Target;
};

struct ReferenceList {
    bool Open = false;
    bool SearchPending = false; // a double-click asked for a search the idle pass has not run yet
    std::string SearchText;
    std::uint32_t SearchSource = 0;
    std::vector<ListEntry> Entries; // as shown
};

struct ReferenceLists {
    ReferenceList Imports, Exports, Strings, Resources;

    ReferenceList& Of(ListWindow kind) {
        switch (kind) {
        case ListWindow::Imports:
            return Imports;
        case ListWindow::Exports:
            return Exports;
        case ListWindow::Strings:
            return Strings;
        case ListWindow::Resources:
            break;
        }
        return Resources;
    }
};

// The top lines Execute Call left, to come back to: slots 1 to Depth, the newest last.
struct ReturnStack {
    std::array<std::uint32_t, ReturnStackSlots> Lines = {};
    std::uint32_t Depth = 0;
};

struct NavigationState {
    std::optional<std::uint32_t> JumpBack; // the top line Execute Jump left, until Return From Last Jmp
    ReturnStack Calls;
    // Where Goto Code Location starts: the load sets it at the code start, each goto to the address
    // it went to, and a 16-bit dialog's entries as they are typed.
    CodeAddress GotoLocation;
    // The line after the last one found (its number + 1), where a reference search goes on from;
    // 0 before any. And where that line was put: while the view stays there, a text search goes
    // on from that line, also when it is not the top line (the last screen).
    std::uint32_t SearchLine = 0;
    std::uint32_t FoundLine = 0;
    std::uint32_t FoundTopLine = 0;
    FindState Find;
    ReferenceLists Lists;
    std::optional<std::uint32_t> ShownDialog; // the dialog Show Dialog's window draws, while open
};

// Forgets the previous listing's places: the jump and call history, where the searches go on from
// and the code location. The Find dialog's text and options stay, and so do the windows open
// (their closers close them).
void ResetNavigationForLoad(NavigationState& n);

} // namespace zorbix
