// Loading files of no known format: detection, the raw-binary dialog and its retries, the
// single object and the raw binary header.
#include <gtest/gtest.h>

#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::ScriptedHost;
using test::TempDir;

// Writes small files to a temporary folder, loads them with a ScriptedHost in the place of the
// user, and checks the image fields, the listing and what the host recorded. The host's
// DialogEntries are queued before the load and answer the raw binary dialog one showing at a time;
// nullopt or an empty queue cancels it. Tests that need one state across loads, or set up
// beforehand, call OpenInputFile and then LoadOpened, and end with ReleaseAll. Bytes supplies the
// file contents, which matter only where a test sets single bytes.
std::vector<unsigned char> Bytes(std::size_t n, unsigned char fill = 0x90) {
    return std::vector<unsigned char>(n, fill);
}

// The offset is the text as typed into the dialog, read as hex, so entries that are no number can
// be tried as well.
RawBinaryDialogData Entry(std::string offset, bool sixteen = false) { return {std::move(offset), sixteen}; }

TEST(RawBinaryLoad, WritesTheHeaderOfOneObjectWithNoImportsOrExports) {
    TempDir dir;
    std::string path = dir.Write("code.bin", Bytes(0x300));
    ScriptedHost host;
    // 0x100 into a file of 0x300 bytes leaves the 0x200 bytes that both size lines show.
    host.DialogEntries.push_back(Entry("100"));
    test::LoadResult r = test::LoadFile(path, host);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    const std::vector<std::string> expected = {
        "Disassembly of File: code.bin",
        "Code Offset = 00000100, Code Size = 00000200",
        "Data Offset = 00000100, Data Size = 00000200",
        "",
        "Number of Objects = 0001 (decimal)",
        "",
        "   Object01:          Flags: 0x00000000",
        "",
        "Number of Imported Modules =    0 (decimal)",
        "",
        "",
        "+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++",
        "",
        "+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++",
        "Number of Exported Functions = 0000 (decimal)",
        "",
        "",
        "",
        "",
        "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++",
        "//********************** Start of Code in Object BinaryCode **************",
        "Program Entry Point Not Available",
        "",
        "",
    };
    std::vector<std::string> lines = test::ListingLines(s.Listing);
    // Without this the resize could fill a short listing with empty strings, which would match the
    // blank lines at the end of expected.
    ASSERT_GE(lines.size(), expected.size());
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(s.Listing.CodeListingLine, 19u);
    EXPECT_TRUE(s.Image.IsSingleObject);
    EXPECT_FALSE(s.Image.IsLE);
    EXPECT_EQ(s.Image.ObjectCount, 1);
    // The table entry has no name; the BinaryCode in the listing is not taken from it.
    EXPECT_EQ(s.Image.ObjectTable[0].Name, "");
    EXPECT_EQ(s.Image.ObjectTable[0].RawOffset, 0x100u);
    // Addresses count from the start of the region, not of the file, while DataRva keeps the file
    // offset.
    EXPECT_EQ(s.Image.CodeRva, 0u);
    EXPECT_EQ(s.Image.DataRva, 0x100u);
    EXPECT_EQ(host.Beeps, 1);
    EXPECT_TRUE(host.Messages.empty());
    // The first showing offers offset zero as eight digits with the 16-bit box clear.
    EXPECT_EQ(host.DialogsShown.at(0).OffsetText, "00000000");
    EXPECT_FALSE(host.DialogsShown.at(0).Check16Bit);
}

TEST(RawBinaryLoad, BadEntriesShowTheirMessageAndTheDialogAgain) {
    TempDir dir;
    std::string path = dir.Write("data.bin", Bytes(0x40));
    ScriptedHost host;
    // Three tries: G is no hex digit, 40 equals the file size and so is the first offset outside,
    // and 3F is the last byte, which leaves a region of one byte.
    host.DialogEntries = {Entry("12G4", true), Entry("40"), Entry("3F")};
    test::LoadResult r = test::LoadFile(path, host);
    ASSERT_TRUE(r.Loaded);
    EXPECT_EQ(host.MessageLines(),
              (std::vector<std::string>{"Error: File Offset Entry 12G4 Is An Invalid Hex Number",
                                        "Error: File Offset 40 Is Greater or Equal to File Size 40"}));
    // Two refusals and one success make three showings; a refused entry does not end the load.
    ASSERT_EQ(host.DialogsShown.size(), 3u);
    EXPECT_EQ(host.DialogsShown[1].OffsetText, "12G4"); // shown again as last entered
    EXPECT_TRUE(host.DialogsShown[1].Check16Bit);
    EXPECT_EQ(r.State->Image.CodeFileOffset, 0x3Fu);
    EXPECT_EQ(r.State->Image.CodeSize, 1u);
}

TEST(RawBinaryLoad, EmptyEntryMeansOffsetZero) {
    TempDir dir;
    std::string path = dir.Write("data.bin", Bytes(16));
    ScriptedHost host;
    // An empty text is read as 0 and not refused as bad hex, so all 16 bytes become code.
    host.DialogEntries.push_back(Entry(""));
    test::LoadResult r = test::LoadFile(path, host);
    ASSERT_TRUE(r.Loaded);
    EXPECT_EQ(r.State->Image.CodeFileOffset, 0u);
    EXPECT_EQ(r.State->Image.CodeSize, 16u);
}

TEST(RawBinaryLoad, CancelLeavesNoListing) {
    TempDir dir;
    std::string path = dir.Write("data.bin", Bytes(16));
    ScriptedHost host; // no entries: the dialog is cancelled
    test::LoadResult r = test::LoadFile(path, host);
    EXPECT_FALSE(r.Loaded);
    // Cancelling is silent, unlike the loads that fail with a message.
    EXPECT_TRUE(host.Messages.empty());
    EXPECT_EQ(r.State->Listing.LineCount, 0u);
}

TEST(RawBinaryLoad, ComFilesStartAt100AndTakeAtMostFF9BBytes) {
    struct Case {
        const char* Name;
        std::size_t Size;
        const char* Offset;
        bool Com;
        std::uint32_t CodeSize;
    };
    // The COM limit counts from the start of the file, so the offset is taken from it: 0xFF9B -
    // 0xFFA0 would be negative and has to give 0. The 70000 bytes of prog.com are cut to 0xFF9B,
    // while 0x200 - 0x10 = 0x1F0 stays below the limit. The name may contain .com or .COM
    // anywhere, as tool.com.bin shows, but mixed case does not count.
    const Case cases[] = {
        {"prog.com", 70000, "0", true, 0xFF9B},
        {"PROG.COM", 0x200, "10", true, 0x1F0},
        {"tool.com.bin", 0x200, "0", true, 0x200},
        {"prog.Com", 0x200, "0", false, 0x200},
        {"my.company/raw.bin", 0x200, "0", false, 0x200}, // only the file's own name counts
        {"big.com", 70000, "FFA0", true, 0},              // past the COM limit: no code, not a wrapped size
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.Write(c.Name, Bytes(c.Size));
        ScriptedHost host;
        // The first load is cancelled; it only serves to see how the dialog starts out.
        host.DialogEntries.push_back(std::nullopt);
        test::LoadFile(path, host);
        ASSERT_EQ(host.DialogsShown.size(), 1u);
        EXPECT_EQ(host.DialogsShown[0].Check16Bit, c.Com) << c.Name; // the 16-bit box starts set

        ScriptedHost again;
        // The second load sends the 16-bit box back as it was shown and goes through.
        again.DialogEntries.push_back(Entry(c.Offset, c.Com));
        test::LoadResult r = test::LoadFile(path, again);
        ASSERT_TRUE(r.Loaded) << c.Name;
        EXPECT_EQ(r.State->Image.IsComFile, c.Com) << c.Name;
        EXPECT_EQ(r.State->Image.CodeSize, c.CodeSize) << c.Name;
        // DOS places a COM program at offset 0x100 of its segment, so its addresses start there,
        // for code and data alike.
        EXPECT_EQ(r.State->Image.CodeRva, c.Com ? 0x100u : 0u) << c.Name;
        EXPECT_EQ(r.State->Image.DataRva, c.Com ? 0x100u : r.State->Image.CodeFileOffset) << c.Name;
        EXPECT_EQ(r.State->Image.Is16BitBinary, c.Com) << c.Name;
    }
}

TEST(RawBinaryLoad, SixteenBitChoiceIsKeptForTheNextLoad) {
    TempDir dir;
    std::string path = dir.Write("data.bin", Bytes(16));
    DisassemblyState s;
    ScriptedHost host;
    // The first answer sets the box; the second cancels, which still records how the dialog was
    // shown.
    host.DialogEntries = {Entry("0", true), std::nullopt};
    ASSERT_TRUE(OpenInputFile(s.Input, path));
    ASSERT_TRUE(test::LoadOpened(s, host));
    EXPECT_TRUE(s.Image.Is16BitBinary);
    // The same state is used again, so the choice has to outlast the clearing done for a new file.
    ASSERT_TRUE(OpenInputFile(s.Input, path));
    EXPECT_FALSE(test::LoadOpened(s, host));
    EXPECT_TRUE(host.DialogsShown.at(1).Check16Bit);
    ReleaseAll(s);
}

TEST(Detection, FilesThatAreNoWindowsImageGoToTheRawDialog) {
    struct Case {
        const char* Name;
        std::vector<unsigned char> Bytes;
    };
    // An MZ file whose new header offset, at 0x3C, leads to the unknown signature XY.
    std::vector<unsigned char> dos = Bytes(0x80, 0);
    dos[0] = 'M';
    dos[1] = 'Z';
    dos[0x3C] = 0x40;
    dos[0x40] = 'X';
    dos[0x41] = 'Y';
    // A PE signature at the very start does not count without an MZ header leading to it.
    std::vector<unsigned char> peNotAtStart = Bytes(0x80, 0);
    peNotAtStart[0] = 'P';
    peNotAtStart[1] = 'E';
    // Six bytes end long before the offset field at 0x3C.
    std::vector<unsigned char> truncatedMz = {'M', 'Z', 0, 0, 0, 0};
    // The file ends one byte into the new header, so the P has no second letter to go with it.
    std::vector<unsigned char> shortNewHeader = Bytes(0x41, 0);
    shortNewHeader[0] = 'M';
    shortNewHeader[1] = 'Z';
    shortNewHeader[0x3C] = 0x40;
    shortNewHeader[0x40] = 'P';
    const Case cases[] = {{"dos program", dos},
                          {"no MZ", peNotAtStart},
                          {"truncated MZ header", truncatedMz},
                          {"one byte", {0x4D}},
                          {"one byte of new header", shortNewHeader}};
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.Write("file.exe", c.Bytes);
        ScriptedHost host;
        host.DialogEntries.push_back(Entry("0"));
        test::LoadResult r = test::LoadFile(path, host);
        EXPECT_TRUE(r.Loaded) << c.Name;
        EXPECT_EQ(host.DialogsShown.size(), 1u) << c.Name;
        // The whole file becomes the region, with the MZ header left in.
        EXPECT_EQ(r.State->Image.CodeSize, c.Bytes.size()) << c.Name;
    }
}

TEST(Detection, NewHeaderPastTheEndCannotBeRead) {
    TempDir dir;
    std::vector<unsigned char> mz = Bytes(0x40, 0);
    mz[0] = 'M';
    mz[1] = 'Z';
    mz[0x3C] = 0x00;
    mz[0x3D] = 0x10; // 0x1000, past the end
    mz[0x3E] = 0x07; // high bits are ignored
    std::string path = dir.Write("file.exe", mz);
    ScriptedHost host;
    // Here not one byte of the new header is in the file, which is an error, while a single byte
    // of it, as in the test above, still leads to the raw dialog.
    test::LoadResult r = test::LoadFile(path, host);
    EXPECT_FALSE(r.Loaded);
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Orlenix Message: File Cannot Be Read"});
}

TEST(Detection, AnEmptyFileFailsWithItsMessage) {
    TempDir dir;
    std::string path = dir.Write("empty.exe", {});
    ScriptedHost host;
    test::LoadResult r = test::LoadFile(path, host);
    // Opening an empty file works; it is the analysis that refuses it, before a dialog is shown.
    EXPECT_TRUE(r.Opened);
    EXPECT_FALSE(r.Loaded);
    EXPECT_EQ(host.MessageLines(),
              std::vector<std::string>{"Orlenix Message: This File Is Empty, Which Cannot Be Disassembled"});
    EXPECT_TRUE(host.DialogsShown.empty());
}

TEST(FileBuffer, IsSizedFromTheImageWithAMinimum) {
    struct Case {
        std::size_t FileSize;
        std::uint32_t BufferSize;
    };
    // The buffer is the image size plus 64 when that reaches 32768, and 65535 otherwise. 32704 +
    // 64 is exactly 32768 and is kept, while 32703 + 64 falls one short and gets the larger
    // minimum.
    for (const Case& c : {Case{40000, 40064}, Case{10000, 65535}, Case{32704, 32768}, Case{32703, 65535}}) {
        TempDir dir;
        std::string path = dir.Write("data.bin", Bytes(c.FileSize));
        ScriptedHost host;
        host.DialogEntries.push_back(Entry("0"));
        test::LoadResult r = test::LoadFile(path, host);
        ASSERT_TRUE(r.Loaded);
        EXPECT_EQ(r.State->Image.RawImageSize, c.FileSize);
        EXPECT_EQ(r.State->Input.FileBufferSize, c.BufferSize) << c.FileSize;
    }
}

TEST(Reload, LeavesNoTraceOfThePreviousFileAndRemovesItsWorkingFile) {
    TempDir dir;
    std::string first = dir.Write("first.bin", Bytes(0x100));
    std::string second = dir.Write("second.bin", Bytes(0x20));
    DisassemblyState s;
    ScriptedHost host;
    host.DialogEntries = {Entry("0"), Entry("0")};
    ASSERT_TRUE(OpenInputFile(s.Input, first));
    ASSERT_TRUE(test::LoadOpened(s, host));
    // Values that a raw binary load would not produce itself, planted to prove that the next load
    // clears them.
    s.Image.ExportCount = 7;
    s.Image.ImportModuleCount = 3;
    s.Image.ImportTable[0].FunctionCount = 4;
    // Taken now, because the second load puts another working file in its place.
    std::string firstWorkingFile = s.Listing.WorkingFile.Path();
    ASSERT_TRUE(OpenInputFile(s.Input, second));
    ASSERT_TRUE(test::LoadOpened(s, host));
    EXPECT_EQ(s.Image.ExportCount, 0u);
    EXPECT_EQ(s.Image.ImportModuleCount, 0u);
    EXPECT_EQ(s.Image.ImportTable[0].FunctionCount, 0u);
    EXPECT_EQ(s.Image.CodeSize, 0x20u);
    EXPECT_FALSE(std::filesystem::exists(firstWorkingFile));
    ReleaseAll(s);
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

TEST(ProjectLoad, HeadersOnlyWritesNothingAndAsksNothing) {
    TempDir dir;
    std::string path = dir.Write("data.bin", Bytes(0x40));
    DisassemblyState s;
    ScriptedHost host;
    ASSERT_TRUE(OpenInputFile(s.Input, path));
    ASSERT_TRUE(CreateWorkingFile(s.Listing, {dir.Path().string()}));
    s.Listing.ProjectWorkingFile = std::move(s.Listing.WorkingFile);
    // The slot gets a fresh handle after the move, so the check below can tell that the load
    // filled it again.
    s.Listing.WorkingFile = WorkingFileHandle{};
    s.Listing.CodeListingLine = 1234;
    s.Listing.LoadedFromProject = true;
    // No dialog answers are queued; the load has to manage with offset 0 and without asking.
    ASSERT_TRUE(test::LoadOpened(s, host, LoadMode::HeadersOnly));
    EXPECT_TRUE(host.DialogsShown.empty());
    EXPECT_EQ(s.Listing.LineCount, 0u);
    EXPECT_EQ(s.Listing.CodeListingLine, 1234u); // kept from the project
    EXPECT_EQ(s.Image.CodeSize, 0x40u);
    EXPECT_GE(s.Listing.WorkingFile.Fd(), 0);
    s.Listing.LoadedFromProject = false;
    ReleaseAll(s);
}

} // namespace
} // namespace zorbix
