// The listing header of an LE file: header fields, module flags and every object read.
#include <span>

#include "analysis/le_reader.h"
#include "listing/listing_store.h"

namespace zorbix {

namespace {

// One row of a lookup table. TextOf compares the whole Value, while WriteSetFlags tests its bits,
// so a table has to suit the function that reads it.
struct ValueText {
    std::uint32_t Value;
    const char* Text;
};

// The text for value, or nullptr when the table has none.
const char* TextOf(std::span<const ValueText> table, std::uint32_t value) {
    for (const ValueText& row : table)
        if (row.Value == value) return row.Text;
    return nullptr;
}

// For callers that must print something even when the table has no row for value.
const char* TextOr(std::span<const ValueText> table, std::uint32_t value, const char* other) {
    const char* text = TextOf(table, value);
    return text ? text : other;
}

constexpr ValueText OsNames[] = {{1, "OS/2"}, {2, "Windows"}, {3, "DOS 4.x"}, {4, "Windows 386"}};

constexpr ValueText CpuNames[] = {
    {1, "80286 or upwardly compatible CPU is required to execute this module."},
    {2, "80386 or upwardly compatible CPU is required to execute this module."},
    {3, "80486 or upwardly compatible CPU is required to execute this module."},
};

// Single flags of the module flags, in listing order.
constexpr ValueText ModuleFlagLines[] = {
    {0x4, "          * Pre-Process Library Initialization Set"},
    {0x10, "          * Internal fixups for the module have been applied."},
    {0x20, "          * External fixups for the module have been applied."},
};
// These two bits form one field, not two flags: 0x300 is a value of its own. A field of 0 has no
// row and therefore no line.
constexpr std::uint32_t WindowTypeMask = 0x300;
constexpr ValueText WindowTypeLines[] = {
    {0x100, "          * Incompatible with PM windowing."},
    {0x200, "          * Compatible with PM windowing."},
    {0x300, "          * Uses PM windowing API."},
};
constexpr std::uint32_t NotLoadableFlag = 0x2000;
// A three-bit field compared as a whole. The row with value 0 can be found only by such a
// comparison, since a bit test against 0 never succeeds.
constexpr std::uint32_t ModuleTypeMask = 0x38000;
constexpr ValueText ModuleTypeLines[] = {
    {0, "          * Program module."},
    {0x8000, "          * Library module."},
    {0x20000, "          * Protected Memory Library module."},
    {0x28000, "          * Virtual Device Driver module."},
    {0x38000, "          * Protected Memory Virtual Device Driver module."},
};

// Object flags, each line indented by ObjectFlagIndent spaces, in listing order.
constexpr int ObjectFlagIndent = 34;
// Each row holds a single bit, as WriteSetFlags needs: a row with several bits would be printed
// when just one of them is set.
constexpr ValueText ObjectFlagLines[] = {
    {0x1, "* Readable Object"},           {0x2, "* Writeable Object"},
    {0x4, "* Executable Object"},         {0x8, "* Resource Object"},
    {0x10, "* Discardable Object"},       {0x20, "* Object is Shared"},
    {0x40, "* Object has Preload Pages"}, {0x80, "* Object has Invalid Pages"},
};
// Another multi-bit field. Tested bit by bit, 0x300 would print the lines for both 0x100 and
// 0x200; compared as a whole, it prints only "Resident and Contiguous". Values 0 and 0x500 to
// 0x700 have no line.
constexpr std::uint32_t MemoryTypeMask = 0x700;
constexpr ValueText MemoryTypeLines[] = {
    {0x100, "* Object has Zero Filled Pages"},
    {0x200, "* Object is Resident"},
    {0x300, "* Object is Resident and Contiguous"},
    {0x400, "* Object is Resident and Long-Lockable"},
};
// Kept apart from ObjectFlagLines because the memory type line is written between the two groups.
constexpr ValueText ObjectLateFlagLines[] = {
    {0x4000, "* Object is Conforming for Code"},
    {0x8000, "* Object I/O Priveledge Level"},
};
// Not in a table, because WriteObject prints a line for this bit whether it is set or clear.
constexpr std::uint32_t BigDefaultFlag = 0x2000;

// The "%*s" with an empty string prints ObjectFlagIndent spaces, so the text starts in the same
// column as the lines from WriteSetFlags.
void WriteObjectFlagLine(DisassemblyState& s, const char* text) {
    WriteLineF(s, "%*s%s", ObjectFlagIndent, "", text);
}

// One line for each flag of the table that is set, indented by indent spaces.
void WriteSetFlags(DisassemblyState& s, std::span<const ValueText> table, std::uint32_t flags,
                   int indent) {
    for (const ValueText& row : table)
        if (flags & row.Value) WriteLineF(s, "%*s%s", indent, "", row.Text);
}

// Flags of 0x28200 show the steps: no single flag matches, the window field 0x200 gives
// "Compatible with PM windowing.", 0x2000 is clear, and the type field 0x28000 gives the Virtual
// Device Driver line.
void WriteModuleFlags(DisassemblyState& s) {
    const std::uint32_t flags = LeHeaderField(s, le::ModuleFlags);
    WriteLineF(s, "Module Flags = %08X", flags);
    // The indent is 0 because these texts carry their own leading spaces.
    WriteSetFlags(s, ModuleFlagLines, flags, 0);
    if (const char* window = TextOf(WindowTypeLines, flags & WindowTypeMask)) WriteLine(s, window);
    if (flags & NotLoadableFlag) WriteLine(s, "          * Module is not loadable.");
    // A type without a row, such as 0x10000, is written as empty text, so this step always passes
    // one line on.
    WriteLine(s, TextOr(ModuleTypeLines, flags & ModuleTypeMask, ""));
}

// Writes the block of one object; i counts from 0, while the listing numbers objects from 1. For
// flags of 0x2045 the block names Readable, Executable and Preload Pages, has no memory type line
// and ends with "Big/Default Bit is Set".
void WriteObject(DisassemblyState& s, std::uint32_t i) {
    const std::uint32_t flags = LeObjectField(s, i, le::ObjectFlags);
    WriteLineF(s, "Object%02lu Table Name: %s", static_cast<unsigned long>(i + 1),
               LeObjectName(s, i).c_str());
    WriteLineF(s, "                   Page Table Index = %lu",
               static_cast<unsigned long>(LeObjectField(s, i, le::PageTableIndex)));
    WriteLineF(s, "                   Virtual Size = %08X hex",
               LeObjectField(s, i, le::VirtualSize));
    WriteLineF(s, "                   Relocation Base Address = %08X hex",
               LeObjectField(s, i, le::RelocationBase));
    WriteLineF(s, "                   Number of Page Table Entries = %08X",
               LeObjectField(s, i, le::PageCount));
    WriteLineF(s, "                   Object Flags = %08X", flags);
    WriteSetFlags(s, ObjectFlagLines, flags, ObjectFlagIndent);
    if (const char* memory = TextOf(MemoryTypeLines, flags & MemoryTypeMask))
        WriteObjectFlagLine(s, memory);
    WriteSetFlags(s, ObjectLateFlagLines, flags, ObjectFlagIndent);
    WriteObjectFlagLine(s, flags & BigDefaultFlag ? "* Big/Default Bit is Set"
                                                  : "* Big/Default Bit is Not Set");
    WriteBlankLine(s);
}

// A table offset kept relative to the new header, as a file offset. In 64 bits, so a damaged
// offset is shown as it is rather than wrapped onto some other place in the file.
unsigned long long FileOffset(const DisassemblyState& s, std::size_t field) {
    // With the new header at 0x80, a field of 0xC4 is shown as 00000144. The result type matches
    // the "%08llX" in the callers' formats, and a sum beyond 32 bits simply prints more than eight
    // digits.
    return static_cast<unsigned long long>(s.NewHeaderOffset) + LeHeaderField(s, field);
}

} // namespace

// Needs the header and object records that ReadLeTables has stored, and reads nothing from the
// file itself. The order of the calls is the order of the listing.
void WriteLeHeader(DisassemblyState& s) {
    WriteLineF(s, "Disassembly of Linear Executable (LE) File: %s", s.InputTitle.c_str());
    WriteBlankLine(s);
    // These two fields are 16 bits wide; a 32-bit read would mix in the bytes that follow.
    const std::uint16_t os = LeHeaderField16(s, le::OsType);
    const std::uint16_t cpu = LeHeaderField16(s, le::CpuType);
    WriteLineF(s, "Operating System Type = %04X {%s}", os, TextOr(OsNames, os, "Unknown"));
    WriteLineF(s, "CPU Type = %04X {%s}", cpu, TextOr(CpuNames, cpu, "Unknown"));
    WriteBlankLine(s);
    WriteModuleFlags(s);
    WriteBlankLine(s);
    WriteLineF(s, "Number of Module Pages = %08X", LeHeaderField(s, le::ModulePages));
    WriteLineF(s, "Page Size = %08X", LeHeaderField(s, le::PageSize));
    WriteLineF(s, "Page Offset Shift = %08X", LeHeaderField(s, le::PageOffsetShift));
    WriteBlankLine(s);
    WriteLineF(s, "Number of Objects = %08X, Object Table Offset = %08llX",
               LeHeaderField(s, le::ObjectCount), FileOffset(s, le::ObjectTable));
    WriteBlankLine(s);
    // Runs over the records actually read, not the header's count printed above. A header that
    // claims 10 objects in a file holding only 3 whole records prints 0000000A and then 3 blocks.
    for (std::uint32_t i = 0; i < s.LeObjectCount; ++i)
        WriteObject(s, i);
    WriteLineF(s, "Object Page Table Offset = %08llX", FileOffset(s, le::ObjectPageTable));
    // Printed as stored, without FileOffset: this field already counts from the start of the file,
    // and ComputeLeRegion uses it that way too. Adding NewHeaderOffset would show a wrong place.
    WriteLineF(s, "Data Pages Offset = %08X", LeHeaderField(s, le::DataPages));
    WriteLineF(s, "Import Module Table Offset = %08llX", FileOffset(s, le::ImportModuleTable));
    WriteLineF(s, "Import Process Table Offset = %08llX", FileOffset(s, le::ImportProcedureTable));
    WriteLineF(s, "Object Iterated Pages Offset = %08X", LeHeaderField(s, le::IteratedPages));
    WriteLineF(s, "# Resource Table Entries = %08X, Resource Table Offset = %08llX",
               LeHeaderField(s, le::ResourceCount), FileOffset(s, le::ResourceTable));
    WriteLineF(s, "Resident Name Table Offset = %08llX", FileOffset(s, le::ResidentNameTable));
    WriteBlankLine(s);
}

} // namespace zorbix
