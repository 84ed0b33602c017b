// The listing header of an LE file: header fields, module flags and every object read.
#include <span>

#include "analysis/le_reader.h"
#include "listing/listing_header.h"

namespace zorbix {

namespace {

// One row of a lookup table. TextOf compares Value as a whole number, while WriteSetFlags tests it
// as a bit, so a table suits only one of the two.
struct ValueText {
    std::uint32_t Value;
    const char* Text;
};

// The text for value, or nullptr when the table has none.
const char* TextOf(std::span<const ValueText> table, std::uint32_t value) {
    // The first matching row wins, so a value entered twice would show only its earlier text.
    for (const ValueText& row : table)
        if (row.Value == value) return row.Text;
    return nullptr;
}

// Every row has a text, so nullptr from TextOf can only mean that the value is missing, and other
// takes its place.
const char* TextOr(std::span<const ValueText> table, std::uint32_t value, const char* other) {
    const char* text = TextOf(table, value);
    return text ? text : other;
}

// A value without a row is still listed: WriteLeHeader prints its number with "Unknown" in the
// braces.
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
// These two bits form one number and must be masked and compared whole. Tested bit by bit, 0x300
// would also print the lines of 0x100 and 0x200.
constexpr std::uint32_t WindowTypeMask = 0x300;
constexpr ValueText WindowTypeLines[] = {
    {0x100, "          * Incompatible with PM windowing."},
    {0x200, "          * Compatible with PM windowing."},
    {0x300, "          * Uses PM windowing API."},
};
constexpr std::uint32_t NotLoadableFlag = 0x2000;
// A three-bit field in which 0 has a meaning of its own. A bit test could never select the row for
// 0, which is another reason to look it up with TextOf.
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
constexpr ValueText ObjectFlagLines[] = {
    {0x1, "* Readable Object"},           {0x2, "* Writeable Object"},          {0x4, "* Executable Object"},
    {0x8, "* Resource Object"},           {0x10, "* Discardable Object"},       {0x20, "* Object is Shared"},
    {0x40, "* Object has Preload Pages"}, {0x80, "* Object has Invalid Pages"},
};
// Another number packed into bits. 0 and the values from 0x500 up have no row, and WriteObject
// then prints no line for the field.
constexpr std::uint32_t MemoryTypeMask = 0x700;
constexpr ValueText MemoryTypeLines[] = {
    {0x100, "* Object has Zero Filled Pages"},
    {0x200, "* Object is Resident"},
    {0x300, "* Object is Resident and Contiguous"},
    {0x400, "* Object is Resident and Long-Lockable"},
};
// Kept apart from ObjectFlagLines because the memory type line comes between the two groups in the
// listing.
constexpr ValueText ObjectLateFlagLines[] = {
    {0x4000, "* Object is Conforming for Code"},
    {0x8000, "* Object I/O Priveledge Level"},
};
// The same bit as NotLoadableFlag, but tested in an object's flags, not in the module's.
constexpr std::uint32_t BigDefaultFlag = 0x2000;

void WriteObjectFlagLine(ListingStore& st, const char* text) { WriteLineF(st, "%*s%s", ObjectFlagIndent, "", text); }

// One line for each flag of the table that is set, indented by indent spaces.
void WriteSetFlags(ListingStore& st, std::span<const ValueText> table, std::uint32_t flags, int indent) {
    for (const ValueText& row : table)
        if (flags & row.Value) WriteLineF(st, "%*s%s", indent, "", row.Text);
}

// Combines bit tests and masked lookups over one flags word. For example, 00028200 sets no bit of
// ModuleFlagLines, gives 0x200 under WindowTypeMask (compatible with PM windowing), leaves
// NotLoadableFlag clear and gives 0x28000 under ModuleTypeMask (virtual device driver).
void WriteModuleFlags(const ImageTables& image, ListingStore& st) {
    const std::uint32_t flags = LeHeaderField(image, le::ModuleFlags);
    WriteLineF(st, "Module Flags = %08X", flags);
    WriteSetFlags(st, ModuleFlagLines, flags, 0);
    // A window type of 0 has no row, so the line is left out altogether.
    if (const char* window = TextOf(WindowTypeLines, flags & WindowTypeMask)) WriteLine(st, window);
    if (flags & NotLoadableFlag) WriteLine(st, "          * Module is not loadable.");
    // Unlike the window type, this line is written in any case: a type without a row, such as
    // 0x10000, passes an empty text.
    WriteLine(st, TextOr(ModuleTypeLines, flags & ModuleTypeMask, ""));
}

void WriteObject(const ImageTables& image, ListingStore& st, std::uint32_t i) {
    const std::uint32_t flags = LeObjectField(image, i, le::ObjectFlags);
    WriteLineF(st, "Object%02lu Table Name: %s", static_cast<unsigned long>(i + 1), LeObjectName(image, i).c_str());
    WriteLineF(st, "                   Page Table Index = %lu",
               static_cast<unsigned long>(LeObjectField(image, i, le::PageTableIndex)));
    WriteLineF(st, "                   Virtual Size = %08X hex", LeObjectField(image, i, le::VirtualSize));
    WriteLineF(st, "                   Relocation Base Address = %08X hex",
               LeObjectField(image, i, le::RelocationBase));
    WriteLineF(st, "                   Number of Page Table Entries = %08X", LeObjectField(image, i, le::PageCount));
    WriteLineF(st, "                   Object Flags = %08X", flags);
    WriteSetFlags(st, ObjectFlagLines, flags, ObjectFlagIndent);
    if (const char* memory = TextOf(MemoryTypeLines, flags & MemoryTypeMask)) WriteObjectFlagLine(st, memory);
    WriteSetFlags(st, ObjectLateFlagLines, flags, ObjectFlagIndent);
    WriteObjectFlagLine(st, flags & BigDefaultFlag ? "* Big/Default Bit is Set" : "* Big/Default Bit is Not Set");
    WriteBlankLine(st);
}

// A table offset kept relative to the new header, as a file offset. In 64 bits, so a damaged
// offset is shown as it is rather than wrapped onto some other place in the file.
unsigned long long FileOffset(const ImageTables& image, std::size_t field) {
    // The cast has to come before the addition. With a header at 0x80 and a field of 0xFFFFFFF0
    // the sum is 0x100000070, where 32 bits would give 00000070. Callers need an ll format for the
    // result.
    return static_cast<unsigned long long>(image.NewHeaderOffset) + LeHeaderField(image, field);
}

} // namespace

void WriteLeHeader(const ImageTables& image, const std::string& title, ListingStore& st) {
    WriteLineF(st, "Disassembly of Linear Executable (LE) File: %s", title.c_str());
    WriteBlankLine(st);
    const std::uint16_t os = LeHeaderField16(image, le::OsType);
    const std::uint16_t cpu = LeHeaderField16(image, le::CpuType);
    WriteLineF(st, "Operating System Type = %04X {%s}", os, TextOr(OsNames, os, "Unknown"));
    WriteLineF(st, "CPU Type = %04X {%s}", cpu, TextOr(CpuNames, cpu, "Unknown"));
    WriteBlankLine(st);
    WriteModuleFlags(image, st);
    WriteBlankLine(st);
    WriteLineF(st, "Number of Module Pages = %08X", LeHeaderField(image, le::ModulePages));
    WriteLineF(st, "Page Size = %08X", LeHeaderField(image, le::PageSize));
    WriteLineF(st, "Page Offset Shift = %08X", LeHeaderField(image, le::PageOffsetShift));
    WriteBlankLine(st);
    WriteLineF(st, "Number of Objects = %08X, Object Table Offset = %08llX", LeHeaderField(image, le::ObjectCount),
               FileOffset(image, le::ObjectTable));
    WriteBlankLine(st);
    for (std::uint32_t i = 0; i < image.LeObjectCount; ++i)
        WriteObject(image, st, i);
    WriteLineF(st, "Object Page Table Offset = %08llX", FileOffset(image, le::ObjectPageTable));
    WriteLineF(st, "Data Pages Offset = %08X", LeHeaderField(image, le::DataPages));
    WriteLineF(st, "Import Module Table Offset = %08llX", FileOffset(image, le::ImportModuleTable));
    WriteLineF(st, "Import Process Table Offset = %08llX", FileOffset(image, le::ImportProcedureTable));
    WriteLineF(st, "Object Iterated Pages Offset = %08X", LeHeaderField(image, le::IteratedPages));
    WriteLineF(st, "# Resource Table Entries = %08X, Resource Table Offset = %08llX",
               LeHeaderField(image, le::ResourceCount), FileOffset(image, le::ResourceTable));
    WriteLineF(st, "Resident Name Table Offset = %08llX", FileOffset(image, le::ResidentNameTable));
    WriteBlankLine(st);
}

} // namespace zorbix
