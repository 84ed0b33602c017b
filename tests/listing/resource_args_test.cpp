// The ids of the resource test program's calls, followed back from each call through the pushes
// (32-bit) or the argument registers (x86-64) of its listing, instruction by instruction as the
// walk decodes them: every constant id found at the instruction that carries it, the computed one
// not; and the rules of the conventions on small runs of code.
#include "listing/resource_args.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "analysis/pe_test_support.h"

namespace zorbix {
namespace {

using enum ResourceUse;
using Use = std::pair<ResourceUse, std::uint32_t>;

// The calls of resources.c with a constant id, each id once per call.
const std::vector<Use> SourceCalls = {
    // AboutProc
    {Control, 1001},
    {Control, 1002},
    {Control, 1003},
    {Control, 1002},
    {Control, 1005},
    {Control, 1006},
    {Control, 1007},
    {Control, 1008},
    {Control, 1009},
    {Control, 1005},
    {Control, 1006},
    {Control, 1001},
    // SettingsProc
    {Control, 1012},
    {Control, 1012},
    // LoadEverything; LoadStringA with IDS_COMPUTED_BASE + argc gives nothing
    {String, 1},
    {String, 2},
    {Menu, 200},
    {Menu, 201},
    {Accelerators, 300},
    {Accelerators, 300},
    {Icon, 400},
    {Icon, 400},
    {Cursor, 401},
    {Cursor, 401},
    {Bitmap, 402},
    {Bitmap, 402},
    {Bitmap, 402},
    {Icon, 400},
    {Dialog, 100},
    {Dialog, 101},
    {Menu, 200},
    {Menu, 201},
    {Dialog, 100},
    {Dialog, 101},
    {Dialog, 100},
    {Dialog, 101},
};

// A code line of a listing: its address and its instruction's text.
struct CodeLine {
    std::uint64_t Address;
    std::string Text;
};
std::optional<CodeLine> ParseCodeLine(const std::string& line) {
    if (line.size() < 2 || line[0] != ':') return std::nullopt;
    const std::size_t space = line.find(' ');
    const std::size_t text = line.find_first_not_of(' ', line.find(' ', space + 1));
    if (space == std::string::npos || text == std::string::npos) return std::nullopt;
    return CodeLine{std::stoull(line.substr(1, space - 1), nullptr, 16), line.substr(text)};
}

class ResourceArgsOfTheProgram : public ::testing::TestWithParam<bool> {};

TEST_P(ResourceArgsOfTheProgram, FindsEveryConstantIdOfTheSourceAtThePushOrLoadCarryingIt) {
    const std::string path = GetParam() ? test::Mingw64Program("resources.exe") : test::MingwProgram("resources.exe");
    ASSERT_FALSE(path.empty());
    auto program = std::make_unique<test::LoadedPe>();
    program->Result = test::LoadFile(path, program->Host);
    ASSERT_TRUE(program->Result.Loaded);
    const std::vector<std::string> lines = program->Lines();

    ResourceArgTracker tracker(program->S().Image);
    std::vector<ResourceArgHit> hits;
    std::map<std::uint64_t, std::string> texts;
    std::string import; // the "* Reference To" of the next code line
    const std::string reference = "* Reference To: ";
    for (std::uint32_t n = program->S().Listing.CodeListingLine; n < lines.size(); ++n) {
        if (lines[n].starts_with(reference)) {
            import = lines[n].substr(reference.size(), lines[n].find(',') - reference.size());
            continue;
        }
        const std::optional<CodeLine> code = ParseCodeLine(lines[n]);
        if (!code) continue;
        texts[code->Address] = code->Text;
        tracker.Step({code->Address, code->Text, import}, hits);
        import.clear();
    }

    std::vector<Use> found;
    for (const ResourceArgHit& hit : hits) {
        found.push_back({hit.Use, hit.Id});
        // The carrier holds the id as its constant.
        char id[16];
        std::snprintf(id, sizeof id, "%08X", hit.Id);
        const std::string& text = texts.at(hit.Carrier);
        SCOPED_TRACE(text);
        if (GetParam())
            EXPECT_TRUE(text.starts_with("mov e") || text.starts_with("mov r") || text.starts_with("xor"));
        else
            EXPECT_TRUE(text == std::string("push ") + id || text == std::string("mov dword ptr [esp], ") + id);
        if (!text.starts_with("xor")) {
            EXPECT_TRUE(text.ends_with(id));
        }
    }
    std::vector<Use> expected = SourceCalls;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(BothCompilers, ResourceArgsOfTheProgram, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pe64" : "Pe32"; });

// Runs of code through a tracker of a 32-bit or a 64-bit image without imports in registers.
std::vector<ResourceArgHit> Track(bool is64, const std::vector<std::pair<const char*, const char*>>& run) {
    ImageTables image;
    image.IsPe32Plus = is64;
    ResourceArgTracker tracker(image);
    std::vector<ResourceArgHit> hits;
    std::uint64_t address = 0x1000;
    for (const auto& [text, import] : run)
        tracker.Step({address++, text, import}, hits);
    return hits;
}

TEST(ResourceArgs, ConventionsRunsAndTypes) {
    struct Case {
        const char* Name;
        bool Is64;
        std::vector<std::pair<const char*, const char*>> Run;
        std::vector<ResourceArgHit> Hits;
    };
    const Case cases[] = {
        {"the second push back is argument 2",
         false,
         {{"push 00000100", ""},
          {"push eax", ""},
          {"push 00000065", ""},
          {"push dword ptr [00406044]", ""},
          {"call dword ptr [004072B8]", "LoadStringW"}},
         {{0x1002, String, 0x65}}},
        {"a register pushed gives nothing",
         false,
         {{"push esi", ""}, {"push ebx", ""}, {"call dword ptr [004072B8]", "LoadStringA"}},
         {}},
        {"a jump ends the run",
         false,
         {{"push 00000065", ""},
          {"push ebx", ""},
          {"jne 00401000", ""},
          {"push ebx", ""},
          {"call dword ptr [004072B8]", "LoadStringA"}},
         {}},
        {"a call takes the pushes",
         false,
         {{"push 00000065", ""},
          {"push ebx", ""},
          {"call 00401000", ""},
          {"push ebx", ""},
          {"call dword ptr [004072B8]", "LoadMenuA"}},
         {}},
        {"pop and add esp drop pushes",
         false,
         {{"push 000000C8", ""},
          {"push 00000001", ""},
          {"push 00000002", ""},
          {"pop ecx", ""},
          {"add esp, 00000004", ""},
          {"push ebx", ""},
          {"call dword ptr [004072B8]", "LoadMenuA"}},
         {{0x1000, Menu, 0xC8}}},
        {"sub esp counts as pushes of unknown values",
         false,
         {{"push 000000C8", ""},
          {"push ebx", ""},
          {"sub esp, 00000004", ""},
          {"call dword ptr [004072B8]", "LoadMenuA"}},
         {}},
        {"a name's address is no id",
         false,
         {{"push 00405104", ""}, {"push ebx", ""}, {"call dword ptr [004072B8]", "LoadMenuA"}},
         {}},
        {"three ids of CheckRadioButton",
         false,
         {{"push 000003EA", ""},
          {"push 000003EB", ""},
          {"push 000003EA", ""},
          {"push ebx", ""},
          {"call dword ptr [004072B8]", "CheckRadioButton"}},
         {{0x1002, Control, 0x3EA}, {0x1001, Control, 0x3EB}, {0x1000, Control, 0x3EA}}},
        {"LoadImage by its type",
         false,
         {{"push 00000000", ""},
          {"push 00000000", ""},
          {"push 00000000", ""},
          {"push 00000001", ""},
          {"push 00000190", ""},
          {"push ebx", ""},
          {"call dword ptr [004072B8]", "LoadImageA"}},
         {{0x1004, Icon, 0x190}}},
        {"FindResourceEx by its type, another type nothing",
         false,
         {{"push 00000409", ""},
          {"push 000000C8", ""},
          {"push 00000004", ""},
          {"push ebx", ""},
          {"call dword ptr [004072B8]", "FindResourceExW"},
          {"push 0000000A", ""},
          {"push 000000C8", ""},
          {"push ebx", ""},
          {"call dword ptr [004072B8]", "FindResourceA"}},
         {{0x1001, Menu, 0xC8}}},
        {"an unknown function",
         false,
         {{"push 00000065", ""}, {"push ebx", ""}, {"call dword ptr [004072B8]", "LoadStringX"}},
         {}},
        {"x86-64: edx, r8d, r9d loads, xor and lea",
         true,
         {{"mov r9d, 000003EA", ""},
          {"lea r8d, [000003EB]", ""},
          {"xor edx, edx", ""},
          {"mov rcx, rbx", ""},
          {"call qword ptr [00000001400084F0]", "CheckRadioButton"}},
         {{0x1002, Control, 0}, {0x1001, Control, 0x3EB}, {0x1000, Control, 0x3EA}}},
        {"x86-64: a register written again is no constant",
         true,
         {{"mov edx, 00000065", ""},
          {"add edx, esi", ""},
          {"call qword ptr [00000001400084F0]", "LoadStringA"},
          {"mov edx, 00000066", ""},
          {"lea edx, [rsi+000000C8]", ""},
          {"call qword ptr [00000001400084F0]", "LoadStringA"}},
         {}},
        {"x86-64: a call leaves the argument registers undefined",
         true,
         {{"mov edx, 00000065", ""},
          {"call 0000000140001000", ""},
          {"call qword ptr [00000001400084F0]", "LoadStringA"}},
         {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Track(k.Is64, k.Run), k.Hits) << k.Name;
}

} // namespace
} // namespace zorbix
