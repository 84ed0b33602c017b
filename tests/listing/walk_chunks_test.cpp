// The walk on several threads against the walk in order: cut into small chunks, so that chunks
// meet inside instructions, zero runs, the blank lines after a return, at the second code
// object's start, at 64-bit function starts and at the entry point, real programs, built images
// and random bytes give the same text, line arrays, string references, recorded lines and
// addresses, and tell the host the same, also when the listing fills or a write fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "listing/walk_chunks.h"
#include "listing/walk_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeImage;

// Everything a walk leaves that the program reads later.
struct WalkOutcome {
    std::string Text;
    std::vector<std::uint32_t> LineIndex;
    std::vector<std::uint8_t> LineSizes, LineOffsetHigh;
    std::vector<std::uint16_t> LineColours;
    std::string StringPool;
    std::vector<std::uint32_t> StringOffsets;
    std::vector<std::uint64_t> Fields;
    std::vector<std::string> Shown; // messages, status texts, progress values, beeps, wait cursor
    bool Loaded = false;
};

WalkOutcome Outcome(test::WalkedFile& w) {
    WalkOutcome o;
    o.Loaded = w.Result.Loaded;
    DisassemblyState& s = w.S();
    ListingStore& st = s.Listing;
    FlushWorkingFile(st);
    o.Text = test::ReadFileText(st.WorkingFile.Path());
    o.LineIndex.assign(st.LineIndex.begin(), st.LineIndex.begin() + st.LinesStored);
    o.LineSizes.assign(st.LineSizes.begin(), st.LineSizes.begin() + st.LinesStored);
    o.LineColours.assign(st.LineColours.begin(), st.LineColours.begin() + st.LinesStored);
    if (!st.LineOffsetHigh.empty())
        o.LineOffsetHigh.assign(st.LineOffsetHigh.begin(), st.LineOffsetHigh.begin() + st.LinesStored);
    o.StringPool.assign(s.Strings.StringPool.data(), s.Strings.StringPoolUsed);
    o.StringOffsets.assign(s.Strings.StringOffsets.begin(), s.Strings.StringOffsets.begin() + s.Strings.StringRefCount);
    o.Fields = {st.LineCount,
                st.LinesStored,
                st.CodeListingLine,
                st.EntryPointLine,
                st.EntryPointLineKnown,
                st.WalkEndAddress,
                st.WriteOk,
                s.Walk.WalkLength,
                s.Walk.SecondObjectShift,
                s.Walk.CodeStartAddress,
                s.Navigation.GotoLocation.Offset,
                s.Walk.FirstObjectLastAddress,
                s.Walk.SecondObjectStartAddress,
                s.Walk.LastProgressLine};
    // The free space a failed write reports is the disk's, which others change meanwhile.
    for (const test::ShownMessage& m : w.Host.Messages)
        o.Shown.push_back(m.Title + ": " + m.Text.substr(0, m.Text.find("There is currently")));
    for (const std::string& t : w.Host.StatusTexts)
        o.Shown.push_back(t);
    for (unsigned p : w.Host.ProgressValues)
        o.Shown.push_back(std::to_string(p) + "%");
    o.Shown.push_back("beeps " + std::to_string(w.Host.Beeps) + " cursor " + std::to_string(w.Host.WaitCursors.size()));
    return o;
}

struct Input {
    std::string Name;
    Bytes Data;
    bool Raw32 = false;
    std::uint64_t FailWritesAfter = UINT64_MAX;
    std::string Stop = {}; // the start of the message the walk stops with, if any
    std::uint32_t StringRefLimit = MaxStringRefs;
};

WalkOutcome WalkWith(const Input& in, FlatWalkPlan plan) {
    auto w = std::make_unique<test::WalkedFile>();
    const std::string path = w->Dir.Write(in.Name, in.Data);
    if (in.Raw32) w->Host.DialogEntries.push_back(RawBinaryDialogData{"0", false});
    w->S().Listing.Faults.WorkingFile = in.FailWritesAfter;
    w->S().Strings.RefLimit = in.StringRefLimit;
    w->Result.Opened = OpenInputFile(w->Result.State->Input, path);
    if (w->Result.Opened) w->Result.Loaded = test::LoadOpened(*w->Result.State, w->Host, LoadMode::Full, plan);
    EXPECT_GE(w->S().Walk.WalkLength, 2 * std::max<std::uint32_t>(plan.ChunkBytes, 1))
        << in.Name << ": too short to cut";
    return Outcome(*w);
}

void ExpectSameWalks(const Input& in, std::initializer_list<std::uint32_t> chunkSizes) {
    const WalkOutcome inOrder = WalkWith(in, {1, 0});
    ASSERT_TRUE(inOrder.Loaded) << in.Name;
    if (!in.Stop.empty()) {
        EXPECT_TRUE(
            std::any_of(inOrder.Shown.begin(), inOrder.Shown.end(),
                        [&](const std::string& m) { return m.rfind("Orlenix User Message: " + in.Stop, 0) == 0; }))
            << in.Name << " does not stop";
    }
    for (std::uint32_t chunk : chunkSizes) {
        for (unsigned threads : {2u, 5u}) {
            const WalkOutcome o = WalkWith(in, {threads, chunk});
            const std::string what =
                in.Name + ", chunks of " + std::to_string(chunk) + " on " + std::to_string(threads);
            EXPECT_EQ(o.Loaded, inOrder.Loaded) << what;
            EXPECT_TRUE(o.Text == inOrder.Text) << what << ": the listing text differs";
            EXPECT_EQ(o.LineIndex, inOrder.LineIndex) << what;
            EXPECT_EQ(o.LineSizes, inOrder.LineSizes) << what;
            EXPECT_EQ(o.LineColours, inOrder.LineColours) << what;
            EXPECT_EQ(o.LineOffsetHigh, inOrder.LineOffsetHigh) << what;
            EXPECT_TRUE(o.StringPool == inOrder.StringPool) << what << ": the string references differ";
            EXPECT_EQ(o.StringOffsets, inOrder.StringOffsets) << what;
            EXPECT_EQ(o.Fields, inOrder.Fields) << what;
            EXPECT_EQ(o.Shown, inOrder.Shown) << what;
        }
    }
}

Bytes RandomBytes(std::mt19937& rng, std::size_t size) {
    Bytes b(size);
    for (auto& v : b)
        v = static_cast<std::uint8_t>(rng());
    return b;
}

// Random code with the shapes the walk treats apart: returns followed by zero runs of every
// length, pushes of text addresses in the data object, calls through an import slot.
Bytes Code32(std::mt19937& rng, std::size_t size, std::uint32_t textAddress, std::uint32_t slot) {
    Bytes code;
    while (code.size() < size) {
        const Bytes random = RandomBytes(rng, rng() % 40);
        code.insert(code.end(), random.begin(), random.end());
        switch (rng() % 4) {
        case 0:
            code.push_back(0xC3);
            code.insert(code.end(), rng() % 37, 0);
            break;
        case 1:
            code.push_back(0x68);
            for (int i = 0; i < 4; ++i)
                code.push_back(static_cast<std::uint8_t>(textAddress >> (8 * i)));
            break;
        case 2:
            code.insert(code.end(), {0xFF, 0x15});
            for (int i = 0; i < 4; ++i)
                code.push_back(static_cast<std::uint8_t>(slot >> (8 * i)));
            break;
        default:
            code.insert(code.end(), {0x55, 0x8B, 0xEC});
            break;
        }
    }
    code.resize(size);
    return code;
}

Bytes TextData(std::size_t texts) {
    Bytes data;
    for (std::size_t i = 0; i < texts; ++i) {
        const std::string text =
            "A text of the data object, long enough to wrap over two lines, number " + std::to_string(i);
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
    }
    return data;
}

// Two code objects of random code, imports, exports at several addresses and the entry point
// in the middle of the first object.
Bytes RandomPe32(std::uint32_t seed) {
    std::mt19937 rng(seed);
    PeImage image;
    image.EntryPointRva = 0x1000 + 3001;
    fixtures::PeImportData imports =
        fixtures::BuildImports(0x9000, {{"KERNEL32.dll", {{"ExitProcess"}, {"GetTickCount"}}}});
    const std::uint32_t slot = 0x400000 + imports.AddressTableRvas[0];
    fixtures::PeExportData exports =
        fixtures::BuildExports(0xA000, {"r.dll",
                                        1,
                                        {0x1000 + 1000, 0x1000 + 2999, 0x1000 + 5000, 0x5000 + 100},
                                        {{"One", 0}, {"Two", 1}, {"Three", 2}, {"Four", 3}}});
    image.ImportDirectoryRva = imports.DirectoryRva;
    image.ImportDirectorySize = imports.DirectorySize;
    image.ExportDirectoryRva = exports.DirectoryRva;
    image.ExportDirectorySize = exports.DirectorySize;
    image.Sections = {{".text", 0x1000, fixtures::PeCode, Code32(rng, 0x3800, 0x408000, slot)},
                      {"CODE2", 0x5000, fixtures::PeCode, Code32(rng, 0x1900, 0x408000 + 80, slot)},
                      {".data", 0x8000, fixtures::PeData, TextData(4)},
                      {".idata", 0x9000, fixtures::PeData, imports.Data},
                      {".edata", 0xA000, fixtures::PeReadOnlyData, exports.Data}};
    image.Sections[0].RawSize = 0x3800;
    return fixtures::BuildPe(image);
}

// 64-bit random code with lea of texts, a function table whose starts fall inside the random
// instructions, the entry point on one of them, and a second code object.
Bytes RandomPe64(std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes code;
    std::vector<std::uint32_t> starts;
    while (code.size() < 0x3000) {
        if (rng() % 3 == 0) starts.push_back(0x1000 + static_cast<std::uint32_t>(code.size()) + rng() % 5);
        const Bytes random = RandomBytes(rng, rng() % 30);
        code.insert(code.end(), random.begin(), random.end());
        if (rng() % 2 == 0) {
            const std::uint32_t next = 0x1000 + static_cast<std::uint32_t>(code.size()) + 7;
            code.insert(code.end(), {0x48, 0x8D, 0x0D});
            for (int i = 0; i < 4; ++i)
                code.push_back(static_cast<std::uint8_t>((0x8000 - next) >> (8 * i)));
        } else {
            code.push_back(0xC3);
            code.insert(code.end(), rng() % 20, 0);
        }
    }
    code.resize(0x3000);
    Bytes pdata(12 * starts.size(), 0);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        fixtures::PutU32(pdata, 12 * i, starts[i]);
        fixtures::PutU32(pdata, 12 * i + 4, starts[i] + 1);
    }
    PeImage image;
    image.Pe32Plus = true;
    image.ImageBase = 0x140000000;
    image.EntryPointRva = starts[starts.size() / 2];
    image.Sections = {{".text", 0x1000, fixtures::PeCode, code},
                      {"CODE2", 0x5000, fixtures::PeCode, RandomBytes(rng, 0x900)},
                      {".data", 0x8000, fixtures::PeData, TextData(2)},
                      {".pdata", 0x9000, fixtures::PeData, pdata}};
    image.Sections[0].RawSize = 0x3000;
    image.ExceptionDirectoryRva = 0x9000;
    image.ExceptionDirectorySize = static_cast<std::uint32_t>(pdata.size());
    return fixtures::BuildPe(image);
}

Bytes ProgramBytes(const std::string& path) {
    const std::string text = test::ReadFileText(path);
    return Bytes(text.begin(), text.end());
}

// Two walks meet only at a line start that both have in the same state: a difference in any
// part of what one line leaves for the next keeps them apart; the address of the line before
// them may differ.
TEST(WalkChunks, WalksMeetOnlyWhereTheirStatesAreEqual) {
    const FlatLineState state{.SecondObjectShift = 0x3000, .ZeroRun = false, .SecondBannerDone = true};
    struct Case {
        const char* What;
        FlatLineState Other;
        std::uint32_t OtherAddress;
        bool Meet;
    };
    const Case cases[] = {
        {"the same state", state, 0x401010, true},
        {"another address before", state, 0x40100F, true},
        {"a zero run", {.SecondObjectShift = 0x3000, .ZeroRun = true, .SecondBannerDone = true}, 0x401010, false},
        {"unshifted addresses", {.SecondObjectShift = 0, .ZeroRun = false, .SecondBannerDone = true}, 0x401010, false},
        {"no banner yet", {.SecondObjectShift = 0x3000, .ZeroRun = false, .SecondBannerDone = false}, 0x401010, false},
    };
    for (const Case& c : cases) {
        WalkChunk from, next;
        for (const std::uint32_t index : {10u, 14u, 20u})
            from.Tops.push_back({.Index = index, .Line = index, .Address = 0x401010, .State = state});
        for (const std::uint32_t index : {12u, 14u, 20u})
            next.Tops.push_back({.Index = index, .Line = index, .Address = c.OtherAddress, .State = c.Other});
        std::size_t fromTop = 99, nextTop = 99;
        EXPECT_EQ(FindMeeting(from, 0, next, fromTop, nextTop), c.Meet) << c.What;
        if (!c.Meet) continue;
        EXPECT_EQ(fromTop, 1u) << c.What;
        EXPECT_EQ(nextTop, 1u) << c.What;
    }
}

TEST(WalkChunks, RealProgramsListAsInOrder) {
    for (const char* name : {"console.exe", "gui.exe", "pelib.dll", "strings.exe", "strings_mov.exe", "console64.exe",
                             "vectors64_sse.exe"}) {
        const std::string path = std::string(ZORBIX_MINGW_DIR) + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " " << ZORBIX_MINGW_MISSING << ZORBIX_MINGW64_MISSING;
        ExpectSameWalks({name, ProgramBytes(path)}, {61, 700, 2000});
    }
}

TEST(WalkChunks, BuiltImagesAndRandomBytesListAsInOrder) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        ExpectSameWalks({"random" + std::to_string(seed) + ".exe", RandomPe32(seed)}, {13, 97, 1024});
        ExpectSameWalks({"random" + std::to_string(seed) + "_64.exe", RandomPe64(seed)}, {13, 97, 1024});
        std::mt19937 rng(seed);
        ExpectSameWalks({"random" + std::to_string(seed) + ".bin", RandomBytes(rng, 9000), true}, {29, 500});
    }
    ExpectSameWalks({"zeros.bin", Bytes(5000, 0), true}, {50, 333});
}

// A table of string references that fills, a listing that reaches the line limit, and writes
// that fail at once or only in a tail written behind.
TEST(WalkChunks, EarlyStopsAndAFullStringTableComeAsInOrder) {
    std::mt19937 rng(7);
    const Bytes data = TextData(400);
    std::vector<std::uint32_t> starts = {0};
    for (std::uint32_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0) starts.push_back(i + 1);
    Bytes pushes;
    for (std::uint32_t i = 0; i < 32000; ++i) {
        pushes.push_back(0x68);
        const std::uint32_t text = 0x408000 + starts[i % starts.size()];
        for (int b = 0; b < 4; ++b)
            pushes.push_back(static_cast<std::uint8_t>(text >> (8 * b)));
    }
    PeImage manyTexts = test::CodeImage(pushes);
    manyTexts.Sections.push_back({".data", 0x8000, fixtures::PeData, data});
    // 32,000 references into a table of 10,000.
    const Input texts{"texts.exe", fixtures::BuildPe(manyTexts), false, UINT64_MAX, "", 10000};
    ExpectSameWalks(texts, {4096, 50000});
    EXPECT_EQ(WalkWith(texts, {1, 0}).StringOffsets.size(), 10000u);

    PeImage nops = test::CodeImage(Bytes(130000, 0x90), 0x1800);
    nops.Sections[0].RawSize = 130000;
    ExpectSameWalks({"full.exe", fixtures::BuildPe(nops), false, UINT64_MAX, "Orlenix could only"}, {5000, 40000});

    PeImage code = test::CodeImage(Code32(rng, 150000, 0x408000, 0x409000), 0x1800);
    code.Sections[0].RawSize = 150000;
    for (std::uint64_t failAfter : {200000ull, 1500000ull})
        ExpectSameWalks({"disk.exe", fixtures::BuildPe(code), false, failAfter, "Disassembly is only"}, {3000});
}

} // namespace
} // namespace zorbix
