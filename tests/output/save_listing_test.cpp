// Saving the listing: the text and project files with their status texts, progress and wait
// cursor; failures at every stage of the copy, each leaving the old files and no temporary
// ones; the names a save refuses; saves of a listing that came from a project.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "listing/listing_reader.h"
#include "output/project_file.h"
#include "output/project_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using test::LoadListing;

// Raw 32-bit code of ten-byte instructions, about 9 MB of listing: three blocks of the copy.
Bytes LongCode() {
    const Bytes instruction = {0xC7, 0x80, 0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
    Bytes code;
    // The 120000 instructions are 1,200,000 bytes of code; at about 75 bytes of listing for each
    // they come to the 9 MB. A much lower count would leave the tests of the copy with fewer
    // blocks than they rely on.
    for (int i = 0; i < 120000; ++i)
        code.insert(code.end(), instruction.begin(), instruction.end());
    return code;
}

class Save : public testing::Test {
  protected:
    // Old files in the places of the save, to be replaced only by a complete one.
    void WriteOldFiles(test::LoadedListing& l, const std::string& base) {
        l.Dir.Write(base + ".alf", {'o', 'l', 'd'});
        l.Dir.Write(base + ".opj", {'o', 'p', 'j'});
    }
    void ExpectOldFiles(test::LoadedListing& l, const std::string& base) {
        EXPECT_EQ(test::ReadFileText(l.Path(base + ".alf")), "old");
        EXPECT_EQ(test::ReadFileText(l.Path(base + ".opj")), "opj");
        EXPECT_TRUE(test::LeftoverFiles(l).empty()) << testing::PrintToString(test::LeftoverFiles(l));
    }
};

TEST_F(Save, WritesTheTextAndItsProjectWithStatusProgressAndWaitCursor) {
    auto l = LoadListing("prog.exe", test::ProjectPe());
    DisassemblyState& s = *l->State;
    WriteOldFiles(*l, "prog");
    l->Host = test::ScriptedHost{};
    const std::string text = l->Path("prog.alf"), project = l->Path("prog.opj");
    ASSERT_TRUE(SaveListing(s, l->Host, text));
    EXPECT_EQ(l->Host.StatusTexts,
              (std::vector<std::string>{"Saving Project Info " + project, "Saving Text To File " + text,
                                        "Text Save To File " + text + " Completed"}));
    EXPECT_TRUE(l->Host.Messages.empty());
    EXPECT_EQ(l->Host.ProgressBegins, 1);
    EXPECT_EQ(l->Host.ProgressEnds, 1);
    EXPECT_EQ(l->Host.ProgressValues, (std::vector<unsigned>{1, 100}));
    EXPECT_EQ(l->Host.WaitCursors, (std::vector<bool>{true, false}));
    EXPECT_FALSE(s.Listing.ListingUnsaved);
    EXPECT_EQ(test::ReadFileText(text), test::WorkingFileBytes(s.Listing));
    const std::vector<std::uint8_t> expected = BuildProjectFile(s);
    EXPECT_EQ(test::ReadFileText(project), std::string(expected.begin(), expected.end()));
    EXPECT_TRUE(test::LeftoverFiles(*l).empty());
    // The saved files get the permissions of the files they replace.
    EXPECT_EQ(std::filesystem::status(text).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

// The text and the project file replaced take the mode, owner and group of the files they
// replace (the owner where the process may set it), as a shell's redirection keeps them.
TEST_F(Save, TheReplacedFilesKeepTheirModeAndOwner) {
    auto l = LoadListing("prog.exe", test::ProjectPe());
    WriteOldFiles(*l, "prog");
    const std::string text = l->Path("prog.alf"), project = l->Path("prog.opj");
    ::chmod(text.c_str(), 0640);
    ::chmod(project.c_str(), 0600);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(text.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(project.c_str(), 65534, 0), 0);
    }
    ASSERT_TRUE(SaveListing(*l->State, l->Host, text));
    EXPECT_EQ(test::ReadFileText(text), test::WorkingFileBytes(l->Listing()));
    struct stat st {};
    ASSERT_EQ(::stat(text.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, root ? 65534u : ::getuid());
    EXPECT_EQ(st.st_gid, root ? 65534u : ::getgid());
    ASSERT_EQ(::stat(project.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, root ? 65534u : ::getuid());
    EXPECT_TRUE(test::LeftoverFiles(*l).empty());
}

TEST_F(Save, ACopyOfSeveralBlocksShowsAtMostAHundredSteps) {
    auto l = LoadListing("long.bin", LongCode(), RawBinaryDialogData{"0", false});
    ASSERT_GT(l->Listing().WorkingFile.Size(), 8u << 20);
    l->Host = test::ScriptedHost{};
    ASSERT_TRUE(SaveListing(*l->State, l->Host, l->Path("long.alf")));
    const std::vector<unsigned>& steps = l->Host.ProgressValues;
    ASSERT_GE(steps.size(), 3u);
    EXPECT_LE(steps.size(), 101u);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.back(), 100u);
    EXPECT_EQ(test::ReadFileText(l->Path("long.alf")), test::WorkingFileBytes(l->Listing()));
}

TEST_F(Save, AFailedWriteAbortsAndLeavesTheOldFiles) {
    auto l = LoadListing("long.bin", LongCode(), RawBinaryDialogData{"0", false});
    DisassemblyState& s = *l->State;
    const std::uint64_t total = s.Listing.WorkingFile.Size();
    const std::string text = l->Path("long.alf"), project = l->Path("long.opj");
    const std::string full = "Could not complete disassembly textfile creation.\nFile is only ";
    const std::string space = " percent complete.\n\nCheck that you have enough free disk space.";
    struct Case {
        const char* What;
        std::uint64_t WriteFaults::*File;
        std::uint64_t Limit;
        std::string Message;
        int Progress; // progress bars shown
    };
    const Case cases[] = {
        {"the first byte of the text", &WriteFaults::SavedText, 0, full + "0" + space, 1},
        {"in the middle of the copy", &WriteFaults::SavedText, (total + 1) / 2, full + "50" + space, 1},
        {"in the last block", &WriteFaults::SavedText, total - 10, full + "99" + space, 1},
        {"the project file", &WriteFaults::SavedProject, 100,
         "Could Not Write Project File " + project + "\n\nCheck that you have enough free disk space.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteOldFiles(*l, "long");
        l->Host = test::ScriptedHost{};
        s.Listing.ListingUnsaved = true;
        s.Listing.Faults = {};
        s.Listing.Faults.*c.File = c.Limit;
        EXPECT_FALSE(SaveListing(s, l->Host, text));
        s.Listing.Faults = {};
        EXPECT_EQ(l->Host.MessageLines(), std::vector<std::string>{"Error: " + c.Message});
        const std::string& failed = c.File == &WriteFaults::SavedProject ? project : text;
        EXPECT_EQ(l->Host.FailureReasons, std::vector<std::string>{failed + ": No space left on device"});
        ASSERT_FALSE(l->Host.StatusTexts.empty());
        EXPECT_EQ(l->Host.StatusTexts.back(), "Text Save To File " + text + " Aborted");
        EXPECT_TRUE(s.Listing.ListingUnsaved);
        EXPECT_EQ(l->Host.ProgressBegins, c.Progress);
        EXPECT_EQ(l->Host.ProgressEnds, c.Progress);
        EXPECT_EQ(l->Host.WaitCursors.size(), 2u * c.Progress);
        ExpectOldFiles(*l, "long");
    }
}

// A walk stopped by a full disk leaves the lines that reached the file; they save and reopen.
TEST_F(Save, AListingCutShortByAFullDiskSavesWhatItHolds) {
    auto l = LoadListing("long.bin", LongCode(), RawBinaryDialogData{"0", false}, 3u << 20);
    ASSERT_TRUE(l->Loaded);
    ASSERT_EQ(l->Host.MessageLines().size(), 1u); // the walk's disk space message
    ASSERT_LE(l->Listing().WorkingFile.Size(), 3u << 20);
    ASSERT_TRUE(SaveListing(*l->State, l->Host, l->Path("long.alf"))) << l->Host.MessageLines().back();
    EXPECT_EQ(test::ReadFileText(l->Path("long.alf")), test::WorkingFileBytes(l->Listing()));
    auto p = test::OpenProject(l->Path("long.opj"));
    EXPECT_TRUE(p->Opened) << testing::PrintToString(p->Host.MessageLines());
}

TEST_F(Save, FilesThatCannotBeMadeAreReported) {
    auto l = LoadListing("prog.exe", test::ProjectPe());
    DisassemblyState& s = *l->State;
    std::filesystem::create_directory(l->Path("folder.alf"));
    EXPECT_FALSE(SaveListing(s, l->Host, l->Path("folder.alf")));
    std::filesystem::create_directory(l->Path("other.opj"));
    EXPECT_FALSE(SaveListing(s, l->Host, l->Path("other.alf")));
    EXPECT_FALSE(SaveListing(s, l->Host, l->Path("missing/prog.alf")));
    EXPECT_EQ(l->Host.MessageLines(),
              (std::vector<std::string>{"Error: Could Not Create Text File " + l->Path("folder.alf"),
                                        "Error: Could Not Create Project File " + l->Path("other.opj"),
                                        "Error: Could Not Create Project File " + l->Path("missing/prog.opj")}));
    EXPECT_TRUE(s.Listing.ListingUnsaved);
    EXPECT_FALSE(std::filesystem::exists(l->Path("folder.opj")));
    EXPECT_FALSE(std::filesystem::exists(l->Path("other.alf")));
    EXPECT_TRUE(test::LeftoverFiles(*l).empty());
}

TEST_F(Save, TheProgramTheWorkingFileAndProjectNamesAreRefused) {
    auto l = LoadListing("prog.exe", test::ProjectPe());
    DisassemblyState& s = *l->State;
    const std::string program = l->Path("prog.exe");
    ASSERT_EQ(::link(program.c_str(), l->Path("linked.alf").c_str()), 0);
    std::filesystem::create_directory(l->Path("sub"));
    const std::string working = s.Listing.WorkingFile.Path();
    struct Case {
        std::string Text, Message;
    };
    const std::string overProgram =
        "Error: Cannot Save the Listing over " + program + ": It Is the File Being Disassembled";
    const Case cases[] = {
        {l->Path("prog.opj"),
         "Error: Cannot Save the Listing as " + l->Path("prog.opj") + ": Its Project File Would Take the Same Name"},
        {program, overProgram},
        {l->Path("sub/../prog.exe"), overProgram},
        {l->Path("linked.alf"), overProgram},
        {working, "Error: Cannot Save the Listing over " + working + ": It Is the Working File of the Listing"},
    };
    const std::string before = test::ReadFileText(program);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        l->Host = test::ScriptedHost{};
        EXPECT_FALSE(SaveListing(s, l->Host, c.Text));
        EXPECT_EQ(l->Host.MessageLines(), std::vector<std::string>{c.Message});
        EXPECT_EQ(l->Host.StatusTexts, std::vector<std::string>{"Text Save To File " + c.Text + " Aborted"});
        EXPECT_TRUE(s.Listing.ListingUnsaved);
    }
    EXPECT_EQ(test::ReadFileText(program), before);
    EXPECT_FALSE(std::filesystem::exists(l->Path("linked.opj")));
    EXPECT_TRUE(test::LeftoverFiles(*l).empty());

    // A program whose name the project file would take.
    auto named = LoadListing("tool.opj", Bytes(0x20, 0x90), RawBinaryDialogData{"0", false});
    EXPECT_FALSE(SaveListing(*named->State, named->Host, named->Path("tool.alf")));
    EXPECT_EQ(named->Host.MessageLines().back(),
              "Error: Cannot Save the Listing over " + named->Path("tool.opj") + ": It Is the File Being Disassembled");
}

TEST_F(Save, AProjectsListingSavedUnderItsOwnNameRewritesOnlyTheProjectFile) {
    auto l = LoadListing("prog.exe", test::ProjectPe());
    const std::string text = l->Path("prog.alf");
    ASSERT_TRUE(SaveListing(*l->State, l->Host, text));
    const auto listingTime = std::filesystem::last_write_time(text);
    auto p = test::OpenProject(l->Path("prog.opj"));
    ASSERT_TRUE(p->Opened);
    ListingStore& st = p->State->Listing;
    MarkFound(st, st.CodeListingLine + 7, 0x0905);
    p->Host.StatusTexts.clear();
    ASSERT_TRUE(SaveListing(*p->State, p->Host, text));
    EXPECT_EQ(p->Host.StatusTexts,
              (std::vector<std::string>{"Saving Project Info " + l->Path("prog.opj"), "Save " + text + " Completed"}));
    EXPECT_EQ(p->Host.ProgressBegins, 0);
    EXPECT_FALSE(st.ListingUnsaved);
    EXPECT_EQ(std::filesystem::last_write_time(text), listingTime);
    auto again = test::OpenProject(l->Path("prog.opj"));
    ASSERT_TRUE(again->Opened);
    EXPECT_EQ(again->State->Listing.LineColours[st.CodeListingLine + 7], 0x0905u);
    EXPECT_NE(again->State->Listing.LineIndex[st.CodeListingLine + 7] & FoundMark, 0u);
}

TEST_F(Save, AProjectsListingSavedUnderANewNameIsCopiedWithIt) {
    auto l = LoadListing("prog.exe", test::ProjectPe());
    ASSERT_TRUE(SaveListing(*l->State, l->Host, l->Path("prog.alf")));
    auto p = test::OpenProject(l->Path("prog.opj"));
    ASSERT_TRUE(p->Opened);
    std::filesystem::create_directory(l->Path("copy"));
    std::filesystem::copy_file(l->Path("prog.exe"), l->Path("copy/prog.exe"));
    ASSERT_TRUE(SaveListing(*p->State, p->Host, l->Path("copy/prog.alf")));
    EXPECT_EQ(p->Host.StatusTexts.back(), "Text Save To File " + l->Path("copy/prog.alf") + " Completed");
    EXPECT_EQ(test::ReadFileText(l->Path("copy/prog.alf")), test::ReadFileText(l->Path("prog.alf")));
    auto copy = test::OpenProject(l->Path("copy/prog.opj"));
    ASSERT_TRUE(copy->Opened) << testing::PrintToString(copy->Host.MessageLines());
    EXPECT_EQ(copy->State->Listing.WorkingFile.Path(), l->Path("copy/prog.alf"));
}

// A project's listing is a file anybody may cut or lengthen while it is open: a save then says so
// and writes nothing, under the listing's own name or another.
TEST_F(Save, AListingFileChangedSinceItWasOpenedIsNotSaved) {
    auto l = LoadListing("prog.exe", test::ProjectPe());
    const std::string text = l->Path("prog.alf");
    ASSERT_TRUE(SaveListing(*l->State, l->Host, text));
    const std::string listing = test::ReadFileText(text), project = test::ReadFileText(l->Path("prog.opj"));
    auto p = test::OpenProject(l->Path("prog.opj"));
    ASSERT_TRUE(p->Opened);
    const std::string changes[] = {"", listing.substr(0, listing.size() / 2), listing + "x"};
    for (const std::string& changed : changes) {
        for (const std::string& target : {text, l->Path("other.alf")}) {
            SCOPED_TRACE(target + " of " + std::to_string(changed.size()) + " bytes");
            l->Dir.Write("prog.alf", std::vector<unsigned char>(changed.begin(), changed.end()));
            p->Host = test::ScriptedHost{};
            EXPECT_FALSE(SaveListing(*p->State, p->Host, target));
            EXPECT_EQ(p->Host.MessageLines(),
                      std::vector<std::string>{"Error: The Listing File " + text +
                                               " Was Changed Since It Was Opened: It Holds " +
                                               std::to_string(changed.size()) + " Bytes, the Listing " +
                                               std::to_string(listing.size()) + ".\n\nNothing Was Saved."});
            EXPECT_EQ(p->Host.StatusTexts.back(), "Text Save To File " + target + " Aborted");
            EXPECT_TRUE(p->State->Listing.ListingUnsaved);
            EXPECT_EQ(test::ReadFileText(l->Path("prog.opj")), project);
            EXPECT_FALSE(std::filesystem::exists(l->Path("other.alf")));
            EXPECT_FALSE(std::filesystem::exists(l->Path("other.opj")));
        }
    }
    l->Dir.Write("prog.alf", std::vector<unsigned char>(listing.begin(), listing.end()));
    EXPECT_TRUE(SaveListing(*p->State, p->Host, l->Path("other.alf")));
    EXPECT_EQ(test::ReadFileText(l->Path("other.alf")), listing);
}

// The project's listing is nobody's working file to delete: not the next load's, not the exit's.
TEST_F(Save, NeitherTheNextLoadNorTheExitDeletesAProjectsListing) {
    auto l = LoadListing("prog.exe", test::ProjectPe());
    ASSERT_TRUE(SaveListing(*l->State, l->Host, l->Path("prog.alf")));
    auto p = test::OpenProject(l->Path("prog.opj"));
    ASSERT_TRUE(p->Opened);
    DisassemblyState& s = *p->State;
    s.Listing.LoadedFromProject = false; // as the Open command sets it
    ASSERT_TRUE(OpenInputFile(s.Input, l->Path("prog.exe")));
    ASSERT_TRUE(test::LoadOpened(s, p->Host));
    EXPECT_TRUE(std::filesystem::exists(l->Path("prog.alf")));
    ASSERT_TRUE(OpenProjectFile(s, p->Host, l->Path("prog.opj")));
    ReleaseAll(s);
    EXPECT_TRUE(std::filesystem::exists(l->Path("prog.alf")));
    EXPECT_EQ(test::ReadFileText(l->Path("prog.alf")), test::WorkingFileBytes(l->Listing()));
}

TEST(CopiedPercent, IsComputedIn64BitsAndNeverDividesByZero) {
    struct Case {
        std::uint64_t Copied, Total;
        unsigned Percent;
    };
    // An empty listing counts as complete. Fractions are dropped, so 599 of 600 is 99 and 100
    // means that nothing is left; more copied than the total stays at 100 instead of 125. Three
    // thousand million times 100 does not fit in 32 bits.
    const Case cases[] = {
        {0, 0, 100},    {0, 1, 0},
        {1, 1, 100},    {300, 601, 49},
        {599, 600, 99}, {3000000000ull, 6000000000ull, 50},
        {5, 4, 100},    {(1ull << 40) - 1, 1ull << 40, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopiedPercent(c.Copied, c.Total), c.Percent) << c.Copied << "/" << c.Total;
}

} // namespace
} // namespace zorbix
