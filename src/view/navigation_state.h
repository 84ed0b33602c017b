#pragma once
// What navigation, text search and the reference lists keep between commands: the jump and call
// history, the Find dialog's data, and the three list windows with their pending searches.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/host.h"

namespace zorbix {

// Execute Call saves its lines in slots 1 to 299; slot 0 is never used.
inline constexpr std::uint32_t ReturnStackSlots = 300;
inline constexpr std::uint32_t MaxReturnDepth = ReturnStackSlots - 1;
inline constexpr std::size_t MaxFindTextLength = 80;

struct FindState {
    FindDialogData FindData; // text and options as the dialog last sent them
    bool FindDialogOpen = false;
    bool FindNextRequested = false; // the toolbar's find next waits for the idle pass
    bool SearchDown = true;
    bool SearchMatchCase = false;
};

// One entry of a list window and where it came from (its index in the export table).
struct ListEntry {
    std::string Text;
    std::uint32_t Source = 0;
};

struct ReferenceList {
    bool Open = false;
    bool SearchPending = false; // a double-click asked for a search the idle pass has not run yet
    std::string SearchText;
    std::uint32_t SearchSource = 0;
    std::vector<ListEntry> Entries; // as shown
};

struct ReferenceLists {
    ReferenceList Imports, Exports, Strings;

    ReferenceList& Of(ListWindow kind) {
        return kind == ListWindow::Imports ? Imports : kind == ListWindow::Exports ? Exports : Strings;
    }
};

struct NavigationState {
    std::string JumpTarget; // the address text the last jump (and 16-bit call) went to
    std::string CallTarget; // the same for 32-bit calls
    std::uint32_t JumpHistory = 0;
    std::array<std::uint32_t, ReturnStackSlots> ReturnStack = {};
    // Where the last line found was put: while the view stays there, a text search goes on from
    // that line, also when it is not the top line (the last screen).
    std::uint32_t FoundLine = 0;
    std::uint32_t FoundTopLine = 0;
    FindState Find;
    ReferenceLists Lists;
};

} // namespace zorbix
