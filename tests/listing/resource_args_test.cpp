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

// A code line of a listing: its address, its bytes and its instruction's text.
struct CodeLine {
    // For a PE32+ image this is the address as printed, with the image base still in it; the test
    // takes the base off before stepping.
    std::uint64_t Address;
    std::vector<std::uint8_t> Bytes;
    std::string Text;
};
// A code line is a colon, the address, a space, the bytes as unspaced hex pairs, one or more
// spaces, then the text. In ":00401000 6A65  push 00000065" the first space is at 9 and the bytes
// end at 14, so the pairs at 10 and 12 give 6A and 65. Other lines give nullopt, but a line
// starting with a colon whose fields aren't hex makes stoull or stoul throw.
std::optional<CodeLine> ParseCodeLine(const std::string& line) {
    if (line.size() < 2 || line[0] != ':') return std::nullopt;
    const std::size_t space = line.find(' ');
    const std::size_t bytesEnd = line.find(' ', space + 1);
    const std::size_t text = line.find_first_not_of(' ', bytesEnd);
    // Checking this late is harmless: with no space at all, space + 1 wraps to 0 and the later
    // searches also end in npos, and a line that stops after its address or bytes leaves text at
    // npos.
    if (space == std::string::npos || text == std::string::npos) return std::nullopt;
    CodeLine code{std::stoull(line.substr(1, space - 1), nullptr, 16), {}, line.substr(text)};
    // The bound i + 1 < bytesEnd takes whole pairs only, so it can't read into the spaces before
    // the text.
    for (std::size_t i = space + 1; i + 1 < bytesEnd; i += 2)
        code.Bytes.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    return code;
}

// The import slot of a function of the image (32-bit: its address; PE32+: its RVA).
std::optional<std::uint64_t> SlotOf(const ImageTables& image, const std::string& name) {
    // The search goes by function name alone, so if two modules export the same name the first
    // module in the table wins.
    for (std::uint32_t m = 0; m < image.ImportModuleCount; ++m)
        for (const ImportedFunction& f : image.ImportTable[m].Functions)
            if (f.Name == name) return f.SlotAddress;
    // An unknown name leaves the step without a slot, and the tracker then sees a call with no
    // import named.
    return std::nullopt;
}

// The parameter is true for the x86-64 build of the program and false for the 32-bit one; both
// must yield the same ids.
class ResourceArgsOfTheProgram : public ::testing::TestWithParam<bool> {};

TEST_P(ResourceArgsOfTheProgram, FindsEveryConstantIdOfTheSourceAtThePushOrLoadCarryingIt) {
    const std::string path = GetParam() ? test::Mingw64Program("resources.exe") : test::MingwProgram("resources.exe");
    ASSERT_FALSE(path.empty());
    // The image below is a reference into this object and the tracker is built on it, so the
    // program has to live until the last step.
    auto program = std::make_unique<test::LoadedPe>();
    program->Result = test::LoadFile(path, program->Host);
    ASSERT_TRUE(program->Result.Loaded);
    const std::vector<std::string> lines = program->Lines();
    const ImageTables& image = program->S().Image;
    const std::uint64_t base = image.ImageBase64; // PE32+ code steps by RVA

    // One tracker takes the whole listing, since it carries what earlier instructions pushed or
    // loaded over to the call; the lines must therefore be stepped in listing order.
    ResourceArgTracker tracker(image);
    std::vector<ResourceArgHit> hits;
    // Keyed by the same base-relative address that is handed to the tracker, so that a hit's
    // Carrier finds the text of its instruction.
    std::map<std::uint64_t, std::string> texts;
    std::string import; // the "* Reference To" of the next code line
    const std::string reference = "* Reference To: ";
    // Starting at the first code line keeps the listing's earlier parts from being taken for
    // references or code.
    for (std::uint32_t n = program->S().Listing.CodeListingLine; n < lines.size(); ++n) {
        // The name is what stands between the prefix and the first comma. It stays pending over
        // any lines that aren't code and is cleared after the next step, so it applies to a single
        // instruction.
        if (lines[n].starts_with(reference)) {
            import = lines[n].substr(reference.size(), lines[n].find(',') - reference.size());
            continue;
        }
        if (lines[n].ends_with("End Of Listing")) break;
        const std::optional<CodeLine> code = ParseCodeLine(lines[n]);
        if (!code) continue;
        ASSERT_FALSE(code->Bytes.empty()) << lines[n];
        texts[code->Address - base] = code->Text;
        const std::optional<std::uint64_t> slot = import.empty() ? std::nullopt : SlotOf(image, import);
        // The tracker appends to hits. The byte pointer belongs to this iteration's code line,
        // which is gone at the next one.
        tracker.Step({code->Address - base, code->Bytes.data(), static_cast<std::uint32_t>(code->Bytes.size()), slot},
                     hits);
        import.clear();
    }

    // Addresses are dropped here because the expected calls come from the source, which knows only
    // the use and the id.
    std::vector<Use> found;
    for (const ResourceArgHit& hit : hits) {
        found.push_back({hit.Use, hit.Id});
        // The carrier holds the id as its constant.
        char id[16];
        // Eight digits, as the listing prints the constant: 1001 becomes 000003E9.
        std::snprintf(id, sizeof id, "%08X", hit.Id);
        // at() throws if the carrier isn't the address of a stepped instruction, which fails the
        // test as well.
        const std::string& text = texts.at(hit.Carrier);
        SCOPED_TRACE(text);
        // The 32-bit text must match in full, as a push or a store at [esp] itself. For x86-64
        // only the start is matched here, because the register varies with the argument.
        if (GetParam())
            EXPECT_TRUE(text.starts_with("mov e") || text.starts_with("mov r") || text.starts_with("xor"));
        else
            EXPECT_TRUE(text == std::string("push ") + id || text == std::string("mov dword ptr [esp], ") + id);
        // A register cleared by xor holds zero without spelling it out, so there are no digits to
        // compare.
        if (!text.starts_with("xor")) {
            EXPECT_TRUE(text.ends_with(id));
        }
    }
    // Both lists are sorted because the compiled code need not keep the source's order. Repeats
    // stay in, so they count: Bitmap 402 must be found exactly three times, and a missing or an
    // extra hit fails.
    std::vector<Use> expected = SourceCalls;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(BothCompilers, ResourceArgsOfTheProgram, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pe64" : "Pe32"; });

// The functions of the runs below, each at its import slot: 00407000, 00407004 and on.
const char* const RunImports[] = {"LoadStringW", "LoadStringA",     "LoadMenuA",     "CheckRadioButton",
                                  "LoadImageA",  "FindResourceExW", "FindResourceA", "LoadStringX"};
// Slots lie 4 bytes apart for both kinds of image, so LoadMenuA, at index 2, has 00407008; the run
// that loads edi from a slot spells out that address in its bytes.
constexpr std::uint64_t FirstSlot = 0x407000;

// A run of code: each step's bytes in hex, and the function its call reaches ("" for none).
using CodeRun = std::vector<std::pair<const char*, const char*>>;

// Runs of code through a tracker of a 32-bit or a 64-bit image of RunImports; each step lies 16
// bytes after the one before, from 1000 on.
std::vector<ResourceArgHit> Track(bool is64, const CodeRun& run) {
    // Only the fields set here differ from a default image. FunctionCount has to agree with the
    // number of functions pushed.
    ImageTables image;
    image.IsPe32Plus = is64;
    image.ImportModuleCount = 1;
    for (std::size_t k = 0; k < std::size(RunImports); ++k)
        image.ImportTable[0].Functions.push_back(
            {.SlotAddress = static_cast<std::uint32_t>(FirstSlot + 4 * k), .Name = RunImports[k]});
    image.ImportTable[0].FunctionCount = static_cast<std::uint16_t>(std::size(RunImports));
    ResourceArgTracker tracker(image);
    std::vector<ResourceArgHit> hits;
    // The spacing ignores the instructions' real lengths, so the address in an expected hit tells
    // the step: 1020 is the third, 10B0 the twelfth.
    std::uint64_t address = 0x1000;
    for (const auto& [hex, import] : run) {
        std::vector<std::uint8_t> bytes;
        // Moves on by three characters when a space follows the pair and by two at the end of the
        // string, so "6A 65" gives two bytes. The hex must be whole pairs with single spaces
        // between.
        for (const char* h = hex; h[0] != 0; h += h[2] == ' ' ? 3 : 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(h, 2), nullptr, 16)));
        std::optional<std::uint64_t> slot;
        // An empty name matches nothing and leaves the step without a slot. LoadStringX does have
        // one, so its run tests a function the tracker doesn't know, not a failed lookup.
        for (std::size_t k = 0; k < std::size(RunImports); ++k)
            if (std::string_view(import) == RunImports[k]) slot = FirstSlot + 4 * k;
        tracker.Step({address, bytes.data(), static_cast<std::uint32_t>(bytes.size()), slot}, hits);
        address += 16;
    }
    return hits;
}

// In 32-bit runs the last push is argument 1. In the first case the pushes at 1000 to 1030 are
// arguments 4 to 1 of LoadStringW, so the id is the 65 at 1020. Where pushes are dropped, pop
// takes off the 2 and add esp, 4 the 1; with ebx pushed after that, C8 from 1000 is argument 2
// again.
TEST(ResourceArgs, ConventionsRunsAndTypes) {
    struct Case {
        const char* Name;
        bool Is64;
        CodeRun Steps;
        // Compared unsorted, so the order matters: calls as they come, and within a call the ids
        // by argument number, which for CheckRadioButton's pushes means falling addresses.
        std::vector<ResourceArgHit> Hits;
    };
    // The address in the bytes is none of the slots; the function reached is the one named beside
    // the step. Calls through edi (FF D7) name none, so there the tracker must remember which slot
    // edi was loaded from.
    const char* const callMem = "FF 15 B8 72 40 00"; // call dword ptr [004072B8]
    const char* const callRip = "FF 15 00 10 00 00"; // call qword ptr [rip+00001000]
    // In the narrow-write run, writing dx or dl sets only part of edx, so 65 and 66 give no hit,
    // and writing dh spoils the 69 loaded before it. With a REX prefix the same opcode B6 writes
    // r14b instead, so the 6A loaded at 10B0 survives.
    const Case cases[] = {
        {"the second push back is argument 2",
         false,
         {{"68 00 01 00 00", ""}, {"50", ""}, {"6A 65", ""}, {"FF 35 44 60 40 00", ""}, {callMem, "LoadStringW"}},
         {{0x1020, String, 0x65}}},
        {"a register pushed gives nothing", false, {{"56", ""}, {"53", ""}, {callMem, "LoadStringA"}}, {}},
        {"a jump ends the run",
         false,
         {{"6A 65", ""}, {"53", ""}, {"75 00", ""}, {"53", ""}, {callMem, "LoadStringA"}},
         {}},
        {"a call takes the pushes",
         false,
         {{"6A 65", ""}, {"53", ""}, {"E8 00 00 00 00", ""}, {"53", ""}, {callMem, "LoadMenuA"}},
         {}},
        {"pop and add esp drop pushes",
         false,
         {{"68 C8 00 00 00", ""},
          {"6A 01", ""},
          {"6A 02", ""},
          {"59", ""},
          {"83 C4 04", ""},
          {"53", ""},
          {callMem, "LoadMenuA"}},
         {{0x1000, Menu, 0xC8}}},
        {"sub esp counts as pushes of unknown values",
         false,
         {{"68 C8 00 00 00", ""}, {"53", ""}, {"83 EC 04", ""}, {callMem, "LoadMenuA"}},
         {}},
        {"another write to esp loses the pushes",
         false,
         {{"68 C8 00 00 00", ""}, {"53", ""}, {"89 EC", ""}, {callMem, "LoadMenuA"}},
         {}},
        {"a name's address is no id", false, {{"68 04 51 40 00", ""}, {"53", ""}, {callMem, "LoadMenuA"}}, {}},
        {"three ids of CheckRadioButton",
         false,
         {{"68 EA 03 00 00", ""},
          {"68 EB 03 00 00", ""},
          {"68 EA 03 00 00", ""},
          {"53", ""},
          {callMem, "CheckRadioButton"}},
         {{0x1020, Control, 0x3EA}, {0x1010, Control, 0x3EB}, {0x1000, Control, 0x3EA}}},
        {"LoadImage by its type",
         false,
         {{"6A 00", ""},
          {"6A 00", ""},
          {"6A 00", ""},
          {"6A 01", ""},
          {"68 90 01 00 00", ""},
          {"53", ""},
          {callMem, "LoadImageA"}},
         {{0x1040, Icon, 0x190}}},
        {"FindResourceEx by its type, another type nothing",
         false,
         {{"68 09 04 00 00", ""},
          {"68 C8 00 00 00", ""},
          {"6A 04", ""},
          {"53", ""},
          {callMem, "FindResourceExW"},
          {"6A 0A", ""},
          {"68 C8 00 00 00", ""},
          {"53", ""},
          {callMem, "FindResourceA"}},
         {{0x1010, Menu, 0xC8}}},
        {"an unknown function", false, {{"6A 65", ""}, {"53", ""}, {callMem, "LoadStringX"}}, {}},
        {"stores into the frame's slots at the stack's top",
         false,
         {{"C7 44 24 04 65 00 00 00", ""}, {"89 1C 24", ""}, {"E8 00 00 00 00", "LoadStringA"}},
         {{0x1000, String, 0x65}}},
        {"a register loaded from a slot calls its import until written again",
         false,
         {{"8B 3D 08 70 40 00", ""},
          {"68 C8 00 00 00", ""},
          {"53", ""},
          {"FF D7", ""},
          {"68 C9 00 00 00", ""},
          {"53", ""},
          {"FF D7", ""},
          {"31 FF", ""},
          {"68 CA 00 00 00", ""},
          {"53", ""},
          {"FF D7", ""}},
         {{0x1010, Menu, 0xC8}, {0x1040, Menu, 0xC9}}},
        {"x86-64: edx, r8d, r9d loads, xor and lea",
         true,
         {{"41 B9 EA 03 00 00", ""},
          {"44 8D 04 25 EB 03 00 00", ""},
          {"31 D2", ""},
          {"48 89 D9", ""},
          {callRip, "CheckRadioButton"}},
         {{0x1020, Control, 0}, {0x1010, Control, 0x3EB}, {0x1000, Control, 0x3EA}}},
        {"x86-64: a register written again is no constant",
         true,
         {{"BA 65 00 00 00", ""},
          {"01 F2", ""},
          {callRip, "LoadStringA"},
          {"BA 66 00 00 00", ""},
          {"8D 96 C8 00 00 00", ""},
          {callRip, "LoadStringA"}},
         {}},
        {"x86-64: a call leaves the argument registers undefined",
         true,
         {{"BA 65 00 00 00", ""}, {"E8 00 00 00 00", ""}, {callRip, "LoadStringA"}},
         {}},
        {"x86-64: narrow writes are no constants, wide ones are",
         true,
         {{"66 BA 65 00", ""},
          {callRip, "LoadStringA"},
          {"B2 66", ""},
          {callRip, "LoadStringA"},
          {"48 BA 67 00 00 00 00 00 00 00", ""},
          {callRip, "LoadStringA"},
          {"48 C7 C2 68 00 00 00", ""},
          {callRip, "LoadStringA"},
          {"BA 69 00 00 00", ""},
          {"B6 01", ""}, // mov dh, 01
          {callRip, "LoadStringA"},
          {"BA 6A 00 00 00", ""},
          {"41 B6 01", ""}, // mov r14b, 01
          {callRip, "LoadStringA"}},
         {{0x1040, String, 0x67}, {0x1060, String, 0x68}, {0x10B0, String, 0x6A}}},
        {"x86-64: a jump ends the run", true, {{"BA 65 00 00 00", ""}, {"EB 00", ""}, {callRip, "LoadStringA"}}, {}},
    };
    // Track builds a new image and tracker for each case, so no pushes or registers carry over
    // from one to the next, and a failing case doesn't stop the others.
    for (const Case& k : cases)
        EXPECT_EQ(Track(k.Is64, k.Steps), k.Hits) << k.Name;
}

} // namespace
} // namespace zorbix
