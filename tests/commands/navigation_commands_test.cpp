// The Goto commands through the scripted host on small listings of both widths: the dialogs and
// their retries, every message with its beep, the clamps and the nearest address, jumps and
// calls with the ways back, and the top line's text that the enablers read.
#include "commands/navigation_commands.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "commands/command_table.h"
#include "support/listing_builder.h"
#include "view/pages.h"

namespace zorbix {
namespace {

using test::ListingBuilder;

// Checks the Goto, jump, call and return commands on generated listings, one with flat 32-bit
// addresses and one with 16-bit segments. Code32 and Code16 format the code lines, and the Line
// helpers use the same formatters to find a line by its address, so the expected positions follow
// from the listing itself. Each fixture first adds the lines, then fills in the image and walk
// bounds that the commands clamp to, and then shows the listing. Tests queue dialog entries in the
// scripted host, run a command and compare the top line, the history and the messages; once the
// queue is empty, the next dialog counts as cancelled. Jumps and calls read their target from
// TopLineText, so that text has to agree with the top line unless a test replaces it on purpose.
std::string Code32(std::uint32_t address, const char* text) {
    char line[128];
    std::snprintf(line, sizeof line, ":%08X %-24s%s", address, "90", text);
    return line;
}

// The segment is printed in decimal and the offset in hex: segment 3, offset 0x10 gives
// ":0003.0010". The prefix is one character longer than in Code32 and the byte column one
// narrower, so the instruction text starts at column 34 in both.
std::string Code16(std::uint32_t segment, std::uint32_t offset, const char* text) {
    char line[128];
    std::snprintf(line, sizeof line, ":%04u.%04X %-23s%s", segment, offset, "90", text);
    return line;
}

// A 32-bit listing: a header, then code from 00401000 in steps of 4 up to 00401F9C with a
// blank line after every tenth instruction; a second code object from 00405000 to 004050FC.
class Goto32 : public testing::Test, protected ListingBuilder {
  protected:
    void SetUp() override {
        for (int i = 0; i < 5; ++i)
            Add("header " + std::to_string(i));
        s.Listing.CodeListingLine = Add("+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
        for (std::uint32_t a = 0x401000; a < 0x402000; a += 4) {
            const char* text = a == 0x401010   ? "call 00401800"
                               : a == 0x401020 ? "jmp 00401900"
                               : a == 0x401030 ? "call 00401802" // inside an instruction
                               : a == 0x401900 ? "jmp 00401010"
                                               : "nop";
            Add(Code32(a, text));
            // 40 bytes are ten instructions. 00401000 is itself divisible by 40, so the first
            // blank line follows the first instruction and the others come ten instructions apart.
            // Because of them a line number can't be worked out from an address alone.
            if (a % 40 == 0) Add("");
        }
        // Line needs the code lines to exist already. EntryPointLineKnown is left unset, so the
        // entry point command starts out disabled.
        s.Listing.EntryPointLine = Line(0x401800);
        for (std::uint32_t a = 0x405000; a < 0x405100; a += 4)
            Add(Code32(a, "nop"));
        // The top line can't go beyond LineCount - LinesPerScreen. These trailing lines let even
        // the last code line reach the top of the screen.
        for (int i = 0; i < 100; ++i)
            Add(" ");
        // The bounds must match the lines added above: 0x400000 + 0x1000 is the first code
        // address, 00401000, and 0x400000 + 0x5000 is the second object's start, 00405000.
        s.Image.ImageBase = 0x400000;
        s.Image.CodeRva = 0x1000;
        s.Image.CodeSize = 0x1000;
        s.Image.HasSecondCodeObject = true;
        s.Image.SecondCodeRva = 0x5000;
        s.Image.SecondCodeSize = 0x100;
        s.Walk.CodeStartAddress = 0x401000;
        s.Navigation.GotoLocation = FlatAddress(ListingKind::Flat32, 0x401000);
        // The last address in each object is that of its last instruction, four bytes before the
        // end: 00402000 - 4 and 00405100 - 4. An entry in the gap between the objects, or past the
        // second, falls back to one of these.
        s.Walk.FirstObjectLastAddress = 0x401FFC;
        s.Walk.SecondObjectStartAddress = 0x405000;
        s.Listing.WalkEndAddress = 0x4050FC;
        Show();
    }
    // The line of an address.
    std::uint32_t Line(std::uint32_t address) {
        // The key is the colon and eight hex digits, nine characters. An address without a line
        // records a failure and returns 0, so a typing error in a test shows up as such.
        const std::string key = Code32(address, "").substr(0, 9);
        for (std::uint32_t n = 0; n < s.Listing.LineCount; ++n)
            if (Text(n).rfind(key, 0) == 0) return n;
        ADD_FAILURE() << key << " has no line";
        return 0;
    }
    // MoveTopLine also loads TopLineText, which the enablers and the jump and call commands read;
    // setting TopLine alone would leave the old text there. A failed assertion here leaves this
    // helper but does not stop the calling test.
    void ShowAt(std::uint32_t address) {
        MoveTopLine(s.View, s.Listing, Line(address));
        ASSERT_EQ(s.View.TopLineText.substr(0, 9), Code32(address, "").substr(0, 9));
    }
    // The result is false when the command is disabled. A command that runs but fails to find its
    // target still returns true, as the failed jumps below show.
    bool Run(CommandId id) { return RunCommand(c, id); }

    CommandContext c{s, host};
};

TEST_F(Goto32, CodeStartAndEntryPoint) {
    // The line number is already set by the fixture, so it is the flag alone that enables the
    // command.
    EXPECT_FALSE(CommandEnabled(s, CommandId::GotoEntryPoint));
    s.Listing.EntryPointLineKnown = true;
    EXPECT_TRUE(Run(CommandId::GotoEntryPoint));
    EXPECT_EQ(s.View.TopLine, Line(0x401800));
    EXPECT_EQ(s.View.TopLineText, Code32(0x401800, "nop"));
    EXPECT_TRUE(Run(CommandId::GotoCodeStart));
    EXPECT_EQ(s.View.TopLine, s.Listing.CodeListingLine);
    s.View.ListingShown = false;
    EXPECT_FALSE(CommandEnabled(s, CommandId::GotoCodeStart));
    EXPECT_FALSE(CommandEnabled(s, CommandId::GotoPage));
}

TEST_F(Goto32, GotoPageTakesThePageTypedWithinThePages) {
    // The dialog offers the last page the screen shows: from line 40, 56 lines a page and 20 a
    // screen, pages 1 and 2; from line 300 page 6 alone.
    s.View.TopLine = 40;
    Run(CommandId::GotoPage); // cancelled
    EXPECT_EQ(s.View.TopLine, 40u);
    const std::uint32_t pages = PagesFor(s.Listing.LineCount, s.View.LinesPerPage);
    // The last page starts at 56 * (pages - 1), unless that would leave less than a screen of
    // lines below it; then the limit of the top line applies.
    const std::uint32_t lastPageTop = std::min(56 * (pages - 1), s.Listing.LineCount - s.View.LinesPerScreen);
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0}, {"0", 0}, {"   3", 112}, {"abc", 0}, {"999999", lastPageTop},
    };
    for (const auto& [text, top] : cases) {
        host.PageEntries.push_back(GotoPageData{text});
        s.View.TopLine = 300;
        EXPECT_TRUE(Run(CommandId::GotoPage));
        EXPECT_EQ(s.View.TopLine, top) << '"' << text << '"';
    }
    ASSERT_EQ(host.PageDialogsShown.size(), 6u);
    EXPECT_EQ(host.PageDialogsShown[0].PageText, "   2");
    EXPECT_EQ(host.PageDialogsShown[1].PageText, "   6");
}

TEST_F(Goto32, CodeLocationClampsTakesTheNextLowerAddressAndAsksAgainAfterBadHex) {
    struct Case {
        const char* Entry;
        std::uint32_t Shown; // the address of the line brought to the top
    };
    // 40180F lies inside the instruction at 40180C, so that line is taken. 403000 falls between
    // the objects and goes back to 401FFC, the last address of the first. FFFFFFFF is cut to
    // 4050FC, and ffc, below the code, is raised to 401000, as an empty entry is.
    const Case cases[] = {
        {"", 0x401000},       {"0", 0x401000},        {"401002", 0x401000}, {"40180F", 0x40180C}, {"401800", 0x401800},
        {"403000", 0x401FFC}, {"FFFFFFFF", 0x4050FC}, {"405001", 0x405000}, {"ffc", 0x401000},
    };
    for (const Case& k : cases) {
        host.LineEntries.push_back(GotoLineData{k.Entry});
        host.Messages.clear();
        EXPECT_TRUE(Run(CommandId::GotoCodeLocation));
        EXPECT_TRUE(host.Messages.empty()) << k.Entry;
        const std::uint32_t line = Line(k.Shown);
        // SearchLine is left one past the line shown.
        EXPECT_EQ(s.Navigation.SearchLine, line + 1) << k.Entry;
        EXPECT_EQ(s.View.TopLine, std::min(line, s.Listing.LineCount - s.View.LinesPerScreen)) << k.Entry;
        EXPECT_TRUE(Found(line));
        EXPECT_EQ(Span(line), 0x0900);
        // The address kept for the next dialog is the one reached, not the one typed: after 401002
        // it is 401000.
        EXPECT_EQ(s.Navigation.GotoLocation, FlatAddress(ListingKind::Flat32, k.Shown)) << "the dialog's next value";
    }
    EXPECT_EQ(host.StatusTexts.back(), "Goto Code Offset in Progress -- Please Wait.");
    // The nine entries each move the pointer equally often, and the wait depth of 0 shows that
    // every wait begun was ended.
    EXPECT_EQ(host.PointerMoves, 26 * 9);
    EXPECT_EQ(host.WaitDepth(), 0);

    // Bad hex: beep, message, and the dialog again with what it first showed.
    host.LineDialogsShown.clear();
    host.Messages.clear();
    // A value that none of the entries contains makes it visible that a refused entry does not
    // replace what the dialog shows.
    s.Navigation.GotoLocation = FlatAddress(ListingKind::Flat32, 0x401234);
    host.LineEntries.push_back(GotoLineData{"G"});
    host.LineEntries.push_back(GotoLineData{"40G000"});
    // The beeps are counted from here, so only the two refusals matter. 40G000 is refused whole
    // although it begins with hex digits.
    const int beeps = host.Beeps;
    Run(CommandId::GotoCodeLocation);
    EXPECT_EQ(host.MessageLines(),
              (std::vector<std::string>{"Error: Code Offset Entry G Is An Invalid Hex Number",
                                        "Error: Code Offset Entry 40G000 Is An Invalid Hex Number"}));
    EXPECT_EQ(host.Beeps, beeps + 2);
    // Two refused entries and the cancel that ends the loop make three dialogs.
    ASSERT_EQ(host.LineDialogsShown.size(), 3u);
    for (const GotoLineData& d : host.LineDialogsShown)
        EXPECT_EQ(d.OffsetText, "00401234");
}

TEST_F(Goto32, JumpsAndCallsGoAndComeBack) {
    ShowAt(0x401020);
    EXPECT_TRUE(CommandEnabled(s, CommandId::ExecuteJump));
    EXPECT_FALSE(CommandEnabled(s, CommandId::ExecuteCall));
    EXPECT_FALSE(CommandEnabled(s, CommandId::ReturnFromJump));
    const std::uint32_t from = s.View.TopLine;
    EXPECT_TRUE(Run(CommandId::ExecuteJump));
    EXPECT_EQ(s.View.TopLine, Line(0x401900));
    EXPECT_EQ(host.StatusTexts.back(), "Call/Jump in Progress -- Please Wait.");
    // The new top line is the one the enablers read: a jump again.
    EXPECT_EQ(s.View.TopLineText, Code32(0x401900, "jmp 00401010"));
    // The line jumped to holds a jump itself, so the enabler must have read the new text and not
    // that of the line left.
    EXPECT_TRUE(CommandEnabled(s, CommandId::ExecuteJump));
    EXPECT_TRUE(Run(CommandId::ReturnFromJump));
    EXPECT_EQ(s.View.TopLine, from);
    EXPECT_FALSE(CommandEnabled(s, CommandId::ReturnFromJump)) << "one entry only";

    EXPECT_FALSE(CommandEnabled(s, CommandId::ReturnFromCall));
    ShowAt(0x401010);
    const std::uint32_t caller = s.View.TopLine;
    EXPECT_TRUE(Run(CommandId::ExecuteCall));
    EXPECT_EQ(s.View.TopLine, Line(0x401800));
    EXPECT_EQ(s.Navigation.Calls.Depth, 1u);
    // The first call moved the view to its target, so the calling line has to be brought back
    // before it can call again.
    ShowAt(0x401010);
    EXPECT_TRUE(Run(CommandId::ExecuteCall));
    EXPECT_EQ(s.Navigation.Calls.Depth, 2u);
    // Both calls were made from the same line, so two returns end at caller and empty the stack.
    EXPECT_TRUE(Run(CommandId::ReturnFromCall));
    EXPECT_TRUE(Run(CommandId::ReturnFromCall));
    EXPECT_EQ(s.View.TopLine, caller);
    EXPECT_EQ(s.Navigation.Calls.Depth, 0u);
    EXPECT_FALSE(CommandEnabled(s, CommandId::ReturnFromCall));
    EXPECT_TRUE(host.Messages.empty());
}

TEST_F(Goto32, AFailedJumpOrCallChangesNothingButTheJumpHistory) {
    ShowAt(0x401020);
    // A jump that works comes first so that there is a way back to lose. The failed calls below
    // must leave it alone, while a failed jump must drop it.
    ASSERT_TRUE(Run(CommandId::ExecuteJump));
    ShowAt(0x401030); // call 00401802: no instruction starts there
    const std::uint32_t top = s.View.TopLine;
    // Both ends of the stack are tried, since a push made before the target is looked up would
    // show at depth 0 as a changed depth and at a full stack as an overwritten slot.
    for (std::uint32_t depth : {0u, MaxReturnDepth}) {
        s.Navigation.Calls.Depth = depth;
        // The value 1234 marks the newest slot. Lines can be indexed with MaxReturnDepth itself,
        // because Depth may reach that value.
        s.Navigation.Calls.Lines[MaxReturnDepth] = 1234;
        host.Messages.clear();
        const int beeps = host.Beeps;
        EXPECT_TRUE(Run(CommandId::ExecuteCall));
        EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Orlenix Message: Call/Jump Unsuccessful"});
        EXPECT_EQ(host.Beeps, beeps + 1);
        EXPECT_EQ(s.View.TopLine, top);
        EXPECT_EQ(s.Navigation.Calls.Depth, depth);
        EXPECT_EQ(s.Navigation.Calls.Lines[MaxReturnDepth], 1234u) << "nothing lost at a full stack";
    }
    // A call that works at a full stack takes the newest slot.
    ShowAt(0x401010);
    const std::uint32_t caller = s.View.TopLine;
    EXPECT_TRUE(Run(CommandId::ExecuteCall));
    // The loop left the stack full, so the depth can't grow: the new caller replaces the 1234 in
    // the newest slot, and the older entry there is lost.
    EXPECT_EQ(s.Navigation.Calls.Depth, MaxReturnDepth);
    EXPECT_EQ(s.Navigation.Calls.Lines[MaxReturnDepth], caller);
    EXPECT_TRUE(s.Navigation.JumpBack);
    // A jump whose target exists in no line: history invalid, top line kept.
    MoveTopLine(s.View, s.Listing, Line(0x401030));
    // No line of the listing holds a jump to a bad target, so the text alone is replaced. This has
    // to come after MoveTopLine, which would load the real line, a call, over it.
    s.View.TopLineText = Code32(0x401030, "jmp 00401802");
    EXPECT_TRUE(Run(CommandId::ExecuteJump));
    EXPECT_FALSE(s.Navigation.JumpBack);
    EXPECT_FALSE(CommandEnabled(s, CommandId::ReturnFromJump));
    EXPECT_EQ(host.WaitDepth(), 0);
}

// A 16-bit listing: segment 1 (code, offsets 0000 to 003E in steps of 2), segment 2 (data),
// segment 3 (code, 0000 to 001E), segment 4 (code, no bytes).
class Goto16 : public testing::Test, protected ListingBuilder {
  protected:
    void SetUp() override {
        s.Image.IsNE = true;
        s.Image.ObjectCount = 4;
        // The object table counts from 0 and segments from 1, so entry 1 is segment 2, and this
        // flag makes it the data segment. The walk's arrays below are indexed by the segment
        // number itself.
        s.Image.ObjectTable[1].Flags = 1;
        Add("header");
        s.Listing.CodeListingLine = Add("+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
        for (std::uint32_t segment : {1u, 3u, 4u}) {
            Add("//********************** Start of Code in Segment: " + std::to_string(segment));
            // Before a line is added, LineCount is the index it will get. The first line is
            // therefore the one after the heading, and the last-line value taken after the loop is
            // one past the segment's code. For segment 4 the two are equal and the length is 0.
            s.Walk.SegmentFirstLine[segment] = s.Listing.LineCount;
            const std::uint32_t length = segment == 1 ? 0x40 : segment == 3 ? 0x20 : 0;
            // The jump stands at offset 4 of both segments with code; the jump test starts from
            // the one in segment 1.
            for (std::uint32_t o = 0; o < length; o += 2)
                Add(Code16(segment, o, o == 4 ? "jmp 0003.0010" : "nop"));
            s.Walk.SegmentLastLine[segment] = s.Listing.LineCount;
            s.Walk.SegmentLength[segment] = length;
        }
        for (int i = 0; i < 100; ++i)
            Add(" ");
        s.Navigation.GotoLocation = SegmentAddress(1, 0);
        Show();
    }
    std::uint32_t Line(std::uint32_t segment, std::uint32_t offset) {
        // Ten characters make the key here, as in ":0003.0010", one more than a flat address
        // takes.
        const std::string key = Code16(segment, offset, "").substr(0, 10);
        for (std::uint32_t n = 0; n < s.Listing.LineCount; ++n)
            if (Text(n).rfind(key, 0) == 0) return n;
        ADD_FAILURE() << key << " has no line";
        return 0;
    }
    CommandContext c{s, host};
};

TEST_F(Goto16, CodeLocationTakesSegmentAndOffsetWithClampsAndTheNearestLine) {
    struct Case {
        const char *Offset, *Segment;
        std::uint32_t ShownSegment, ShownOffset;
    };
    // Offsets are read as hex and segments may have leading blanks or zeros. 0011 lies between two
    // instructions and goes back to 0010, 1D in segment 3 gives 001C, and FFFF is cut to 003E, the
    // last line of segment 1.
    const Case cases[] = {
        {"0010", "1", 1, 0x10}, {"0011", "0001", 1, 0x10}, {"1D", " 3", 3, 0x1C}, {"FFFF", "1", 1, 0x3E},
        {"", "3", 3, 0},        {"0010", "9", 3, 0x10}, // past the table: the last segment... of code
    };
    // With three objects, segment 9 is lowered to 3, which has code. With the fixture's four it
    // would be lowered to segment 4, which has no line to show.
    s.Image.ObjectCount = 3; // segments past the table go to the last one
    for (const Case& k : cases) {
        host.NELineEntries.push_back(GotoNELineData{k.Offset, k.Segment});
        host.Messages.clear();
        EXPECT_TRUE(RunCommand(c, CommandId::GotoCodeLocation));
        EXPECT_TRUE(host.Messages.empty()) << k.Offset << " " << k.Segment;
        const std::uint32_t line = Line(k.ShownSegment, k.ShownOffset);
        EXPECT_EQ(s.Navigation.SearchLine, line + 1) << k.Offset << " " << k.Segment;
        EXPECT_EQ(Span(line), 0x0A00);
        EXPECT_EQ(s.Navigation.GotoLocation, SegmentAddress(k.ShownSegment, k.ShownOffset));
    }
    // The second dialog starts from what the first entry reached, segment 1 and offset 0010,
    // written with four digits each.
    EXPECT_EQ(host.NELineDialogsShown[1].OffsetText, "0010");
    EXPECT_EQ(host.NELineDialogsShown[1].SegmentText, "0001");
    EXPECT_EQ(host.StatusTexts.back(), "Goto Code Offset in Progress -- Please Wait.");
}

TEST_F(Goto16, BadEntriesAreRefusedWithTheirMessagesAndTheFirstValues) {
    s.Navigation.GotoLocation.Offset = 0x22;
    // Each entry fails for its own reason: bad hex, segment 0, no segment, the data segment 2, and
    // text that is no number. Segment 2 gets a different message from the others because it exists
    // but holds no code.
    const GotoNELineData entries[] = {{"G", "1"}, {"0010", "0"}, {"0010", ""}, {"0010", "2"}, {"0010", "abc"}};
    for (const GotoNELineData& e : entries)
        host.NELineEntries.push_back(e);
    RunCommand(c, CommandId::GotoCodeLocation);
    EXPECT_EQ(host.MessageLines(),
              (std::vector<std::string>{"Error: Code Offset Entry G Is An Invalid Hex Number",
                                        "Error: Code Segment Entry 0 Is Not a Valid Code Segment Number",
                                        "Error: Code Segment Entry  Is Not a Valid Code Segment Number",
                                        "Error: Code Segment Entry 2 Is An Invalid Code Segment Number",
                                        "Error: Code Segment Entry abc Is Not a Valid Code Segment Number"}));
    EXPECT_EQ(host.Beeps, 5);
    // Five refusals and the final cancel make six dialogs. All of them show 0022 and 0001,
    // although GotoLocation changes as the entries are read, so the dialog's texts must be fixed
    // before the first entry.
    ASSERT_EQ(host.NELineDialogsShown.size(), 6u);
    for (const GotoNELineData& d : host.NELineDialogsShown) {
        EXPECT_EQ(d.OffsetText, "0022");
        EXPECT_EQ(d.SegmentText, "0001");
    }
    // The entries went into the next values as they were read, the refused ones too.
    EXPECT_EQ(s.Navigation.GotoLocation, SegmentAddress(0, 0x10));
    // A code segment without bytes has no line to go to, nearest or not.
    host.Messages.clear();
    // Segment 4 is a code segment within the table, so the entry passes the checks and fails at
    // the search for a line, with the message that jumps use.
    host.NELineEntries.push_back(GotoNELineData{"0000", "4"});
    RunCommand(c, CommandId::GotoCodeLocation);
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Orlenix Message: Call/Jump Unsuccessful"});
}

TEST_F(Goto16, JumpsIntoAnotherSegmentAndBack) {
    // Offset 4 of segment 1 holds "jmp 0003.0010".
    MoveTopLine(s.View, s.Listing, Line(1, 4));
    const std::uint32_t from = s.View.TopLine;
    EXPECT_TRUE(RunCommand(c, CommandId::ExecuteJump));
    EXPECT_EQ(s.View.TopLine, Line(3, 0x10));
    EXPECT_TRUE(RunCommand(c, CommandId::ReturnFromJump));
    EXPECT_EQ(s.View.TopLine, from);
    // A target in a segment out of the table or without code is no jump.
    for (const char* operand : {"jmp 0009.0010", "jmp 0002.0010", "jmp 0004.0000", "jmp 0001.0041"}) {
        // Only the text is replaced, so the view must still be at from afterwards. Segment 9 is
        // outside the table, 2 is data, 4 has no bytes, and 0041 is beyond the 0x40 bytes of
        // segment 1. Goto Code Location would clamp some of these, but a jump refuses them.
        s.View.TopLineText = Code16(1, 4, operand);
        host.Messages.clear();
        EXPECT_TRUE(RunCommand(c, CommandId::ExecuteJump)) << operand;
        EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Orlenix Message: Call/Jump Unsuccessful"}) << operand;
        EXPECT_EQ(s.View.TopLine, from);
        EXPECT_FALSE(s.Navigation.JumpBack);
    }
}

} // namespace
} // namespace zorbix
