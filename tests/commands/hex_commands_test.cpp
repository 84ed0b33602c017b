// The hex display commands through the scripted host: opening, the data display's pages and
// buttons, the code display following the view on the idle pass, and a new load closing both.
#include "commands/hex_commands.h"

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "commands/file_commands.h"
#include "commands/help_commands.h"
#include "commands/search_commands.h"
#include "fixtures/pe_builder.h"
#include "output/save_listing.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"
#include "view/listing_attach.h"
#include "view/navigation.h"

namespace zorbix {
namespace {

using fixtures::Bytes;

// A PE program loaded and shown, with the commands' context and the hex displays' closer.
struct Shown {
    explicit Shown(const fixtures::PeImage& image)
        : Load(test::LoadFile(Dir.Write("prog.exe", fixtures::BuildPe(image)), Host)) {
        S().View.LinesPerScreen = 20;
        AttachListing(S().View, S().Listing);
        Lines = test::ListingLines(S().Listing);
        AddHexDisplayClosers(C);
        Top(0);
    }
    ~Shown() { ReleaseAll(S()); }
    DisassemblyState& S() { return *Load.State; }
    // Puts line n at the top, as a scroll of the view does.
    void Top(std::uint32_t n) { MoveTopLine(S().View, S().Listing, n); }
    std::uint32_t LineStarting(const std::string& text) const {
        for (std::uint32_t n = 0; n < Lines.size(); ++n)
            if (Lines[n].starts_with(text)) return n;
        ADD_FAILURE() << "no line " << text;
        return 0;
    }
    void Press(HexButton b) { HexDataButtonPressed(C, b); }
    const HexWindowContent& Last(HexWindow which) const {
        for (auto it = Host.HexUpdates.rbegin(); it != Host.HexUpdates.rend(); ++it)
            if (it->Which == which) return it->Content;
        static const HexWindowContent none;
        return none;
    }

    test::TempDir Dir;
    test::ScriptedHost Host;
    test::LoadResult Load;
    CommandContext C{*Load.State, Host};
    std::vector<std::string> Lines;
};

Bytes Pattern(std::size_t size, std::uint8_t first) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(first + i % 32);
    return b;
}

// Code at 00401000, a second code object at 00403000, a data object of dataSize bytes at 00404000.
fixtures::PeImage Program(std::uint32_t dataSize) {
    fixtures::PeImage image;
    image.EntryPointRva = 0x1008;
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, Pattern(0x200, 0x40)});
    image.Sections.push_back({"CODE2", 0x3000, fixtures::PeCode, Pattern(0x10, 0x50), 0, 0x10});
    Bytes data(dataSize);
    for (std::uint32_t i = 0; i < dataSize; ++i)
        data[i] = static_cast<std::uint8_t>(i / 8);
    image.Sections.push_back({".data", 0x4000, fixtures::PeData, data, dataSize, dataSize});
    image.Sections.push_back({".rsrc", 0x7000, fixtures::PeData, Bytes(0x800, 0)});
    return image;
}

TEST(HexDataCommand, PagesOfEightKilobytesOverEveryDataSize) {
    struct Case {
        std::uint32_t Size, Pages;
        std::size_t FirstRows, LastRows;
        const char* LastFirstRow;
    };
    const Case cases[] = {
        {0, 1, 1, 1, ":00404000 00 00 00 00 00 00 00 00  ........"},
        {5, 1, 1, 1, ":00404000 00 00 00 00 00 00 00 00  ........"},
        {8, 1, 1, 1, ":00404000 00 00 00 00 00 00 00 00  ........"},
        {13, 1, 1, 1, ":00404000 00 00 00 00 00 00 00 00  ........"},      // whole rows only
        {8192, 2, 1024, 1, ":00406000 00 00 00 00 00 00 00 00  ........"}, // an empty second page
        {10000, 2, 1024, 226, ":00406000 00 00 00 00 00 00 00 00  ........"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Size);
        Shown w(Program(k.Size));
        ASSERT_TRUE(w.Load.Loaded);
        ASSERT_EQ(w.S().Image.DataSize, k.Size);
        ASSERT_TRUE(RunCommand(w.C, CommandId::HexData));
        EXPECT_EQ(w.Host.HexOpened, std::vector<HexWindow>{HexWindow::Data});
        const HexWindowContent* page = &w.Last(HexWindow::Data);
        char caption[80];
        std::snprintf(caption, sizeof caption, "Data Object Size = %u Bytes,  Page 1 of %u", k.Size, k.Pages);
        EXPECT_EQ(page->Caption, caption);
        EXPECT_EQ(page->Rows.size(), k.FirstRows);
        EXPECT_FALSE(page->PageBack);
        EXPECT_EQ(page->PageForward, k.Pages > 1);
        EXPECT_FALSE(page->SegmentBack || page->SegmentForward);
        EXPECT_EQ(page->Rows[0], ":00404000 00 00 00 00 00 00 00 00  ........");

        // Back from page 1, and the segment buttons of a file that is no NE file, beep.
        w.Press(HexButton::PageBack);
        w.Press(HexButton::SegmentBack);
        w.Press(HexButton::SegmentForward);
        EXPECT_EQ(w.Host.Beeps, 3);
        RunIdleWork(w.C);
        EXPECT_EQ(w.Host.HexUpdates.size(), 1u); // nothing changed

        w.Press(HexButton::PageForward);
        RunIdleWork(w.C);
        page = &w.Last(HexWindow::Data);
        std::snprintf(caption, sizeof caption, "Data Object Size = %u Bytes,  Page %u of %u", k.Size, k.Pages, k.Pages);
        EXPECT_EQ(page->Caption, caption);
        EXPECT_EQ(page->Rows.size(), k.LastRows);
        EXPECT_EQ(page->Rows[0], k.LastFirstRow);
        EXPECT_EQ(page->PageBack, k.Pages > 1);
        EXPECT_FALSE(page->PageForward);
        EXPECT_EQ(w.Host.Beeps, k.Pages > 1 ? 3 : 4);
        w.Press(HexButton::PageForward); // past the last page
        EXPECT_EQ(w.S().Hex.HexDataPage, k.Pages);
        EXPECT_EQ(w.Host.Beeps, k.Pages > 1 ? 4 : 5);
    }
}

TEST(HexDataCommand, RowsShowTheBytesOfTheirPlaceAndAFiveByteObjectIsPaddedWithZeros) {
    Shown w(Program(10000));
    RunCommand(w.C, CommandId::HexData);
    EXPECT_EQ(w.Last(HexWindow::Data).Rows[1], ":00404008 01 01 01 01 01 01 01 01  ........");
    EXPECT_EQ(w.Last(HexWindow::Data).Rows[1023], ":00405FF8 FF FF FF FF FF FF FF FF  ........");
    w.Press(HexButton::PageForward);
    RunIdleWork(w.C);
    EXPECT_EQ(w.Last(HexWindow::Data).Rows[4],
              ":00406020 04 04 04 04 04 04 04 04  ........"); // byte 8,224 holds 8,224 / 8 = 1,028 in a byte
    EXPECT_EQ(w.Last(HexWindow::Data).Rows.back(), ":00406708 E1 E1 E1 E1 E1 E1 E1 E1  ........");

    fixtures::PeImage five = Program(5);
    five.Sections[2].Data = {'A', 'B', 'C', 'D', 'E'};
    Shown small(five);
    RunCommand(small.C, CommandId::HexData);
    EXPECT_EQ(small.Last(HexWindow::Data).Rows,
              std::vector<std::string>{":00404000 41 42 43 44 45 00 00 00  ABCDE..."});
}

TEST(HexCodeCommand, FollowsTheTopLineAndReadsNothingWhileItsAddressStays) {
    Shown w(Program(16));
    ASSERT_TRUE(w.Load.Loaded);
    EXPECT_FALSE(CommandEnabled(w.S(), CommandId::HexCode)); // line 0 is a header line
    const std::uint32_t first = w.LineStarting(":00401000");
    w.Top(first);
    ASSERT_TRUE(RunCommand(w.C, CommandId::HexCode));
    EXPECT_EQ(w.Host.HexOpened, std::vector<HexWindow>{HexWindow::Code});
    ASSERT_EQ(w.Host.HexUpdates.size(), 1u);
    EXPECT_EQ(w.Last(HexWindow::Code).Caption, "Hex Display");
    EXPECT_EQ(w.Last(HexWindow::Code).Rows.size(), 320u);
    EXPECT_EQ(w.Last(HexWindow::Code).Rows[0], ":00401000    40 41 42 43 44 45 46 47   @ABCDEFG");
    const std::uint32_t reads = w.S().Hex.BlocksRead;

    // Idle passes with the same top line read nothing.
    for (int i = 0; i < 5; ++i)
        RunIdleWork(w.C);
    EXPECT_EQ(w.S().Hex.BlocksRead, reads);
    EXPECT_EQ(w.Host.HexUpdates.size(), 1u);

    struct Step {
        const char* Top;      // the line put at the top
        const char* FirstRow; // what the display shows then
        bool Read;
    };
    const Step steps[] = {
        {":00401001", ":00401001    41 42 43 44 45 46 47 48   ABCDEFGH", true},
        // The entry point's banner, an annotation line: the display keeps its rows.
        {"//******************** Program Entry Point", ":00401001    41 42 43 44 45 46 47 48   ABCDEFGH", false},
        {":00401008", ":00401008    48 49 4A 4B 4C 4D 4E 4F   HIJKLMNO", true},
        {":00403000", ":00403000    50 51 52 53 54 55 56 57   PQRSTUVW", true}, // the second code object
        {":FFFFFFFF    End Of Listing", ":00403000    50 51 52 53 54 55 56 57   PQRSTUVW", false}, // past the code
        {":00401000", ":00401000    40 41 42 43 44 45 46 47   @ABCDEFG", true},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.Top);
        const std::uint32_t before = w.S().Hex.BlocksRead;
        w.Top(w.LineStarting(k.Top));
        RunIdleWork(w.C);
        RunIdleWork(w.C);
        EXPECT_EQ(w.S().Hex.BlocksRead, before + (k.Read ? 1 : 0));
        EXPECT_EQ(w.Last(HexWindow::Code).Rows[0], k.FirstRow);
    }

    // Closed by the user: no more refreshes; opened again it shows the top line at once.
    HexWindowClosed(w.C, HexWindow::Code);
    w.Top(w.LineStarting(":00401002"));
    RunIdleWork(w.C);
    EXPECT_EQ(w.Last(HexWindow::Code).Rows[0], ":00401000    40 41 42 43 44 45 46 47   @ABCDEFG");
    RunCommand(w.C, CommandId::HexCode);
    EXPECT_EQ(w.Last(HexWindow::Code).Rows[0], ":00401002    42 43 44 45 46 47 48 49   BCDEFGHI");
    HexCodeDoubleClicked(w.C);
    EXPECT_EQ(w.Host.Beeps, 1);
}

TEST(HexCommands, EnabledWhileAListingIsShownAndANewLoadClosesBoth) {
    Shown w(Program(16));
    w.Top(w.LineStarting(":00401000"));
    EXPECT_TRUE(CommandEnabled(w.S(), CommandId::HexCode));
    EXPECT_TRUE(CommandEnabled(w.S(), CommandId::HexData));
    RunCommand(w.C, CommandId::HexCode);
    RunCommand(w.C, CommandId::HexData);
    RunCommand(w.C, CommandId::HexData); // open already: raised, its page kept
    EXPECT_EQ(w.Host.HexOpened, (std::vector<HexWindow>{HexWindow::Code, HexWindow::Data, HexWindow::Data}));
    EXPECT_EQ(w.Host.HexUpdates.size(), 2u);

    OpenStartFile(w.C, w.Dir.Path() / "prog.exe");
    EXPECT_EQ(w.Host.HexClosed, (std::vector<HexWindow>{HexWindow::Code, HexWindow::Data}));
    EXPECT_FALSE(w.S().Hex.HexCodeOpen || w.S().Hex.HexDataOpen);
    RunIdleWork(w.C);
    EXPECT_EQ(w.Host.HexUpdates.size(), 2u);

    ResetViewForLoad(w.S().View);
    EXPECT_FALSE(CommandEnabled(w.S(), CommandId::HexCode));
    EXPECT_FALSE(CommandEnabled(w.S(), CommandId::HexData));
}

// A project open replaces the state whole: the windows of the listing before it still close, and
// what a load keeps (where the help is found, the Find dialog's options) is kept.
TEST(HexCommands, AProjectOpenClosesTheModelessWindowsAndKeepsWhatALoadKeeps) {
    Shown w(Program(16));
    AddSearchWindowClosers(w.C);
    StartHelp(w.S().Help, w.Dir.Path().string(), "/nowhere");
    ASSERT_TRUE(SaveListing(w.S(), w.Host, (w.Dir.Path() / "prog.alf").string()));
    w.Top(w.LineStarting(":00401000"));
    RunCommand(w.C, CommandId::HexCode);
    RunCommand(w.C, CommandId::HexData);
    RunCommand(w.C, CommandId::FindText);
    ASSERT_TRUE(w.Host.FindDialogUp);
    FindDialogMessage(w.C, FindDialogData{.Text = "push", .MatchCase = true, .Down = true}, false);
    OpenStartFile(w.C, (w.Dir.Path() / "prog.opj").string());
    ASSERT_TRUE(w.S().Listing.LoadedFromProject);
    EXPECT_EQ(w.Host.HexClosed, (std::vector<HexWindow>{HexWindow::Code, HexWindow::Data}));
    EXPECT_FALSE(w.Host.FindDialogUp);
    EXPECT_EQ(w.S().Help.HelpFilePath, (w.Dir.Path() / "ORLENIX5.HLP").string());
    w.S().View.ListingShown = true;
    RunCommand(w.C, CommandId::FindText);
    ASSERT_EQ(w.Host.FindDialogsShown.size(), 2u);
    EXPECT_TRUE(w.Host.FindDialogsShown[1].MatchCase);
}

} // namespace
} // namespace zorbix
