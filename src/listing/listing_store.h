#pragma once
// The listing lives in a working file on disk; three parallel arrays index its lines. This is
// the store's record and its write side, which the header writers and the walks use; the view
// and the searches read through listing_reader.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/capacities.h"
#include "base/file_removals.h"
#include "base/host.h"
#include "base/zeroed_array.h"
#include "listing/listing_kind.h"
#include "listing/working_file.h"
#include "listing/write_fault.h"

namespace zorbix {

// The top four bits of a line's index word: the found mark, and what kind of line it is in the
// three bits above it. A line is of one kind at most. The three kinds of reference line that
// were once bits of their own (import, export, string) keep their values, and the two pairs of
// them that older listings could give one line (an export or a string line written while an
// import reference waited) are read as the export and the string line they were
// (NormalLineKind); the kinds added since take the two numbers no older listing holds.
inline constexpr std::uint32_t FoundMark = 0x10000000;
inline constexpr std::uint32_t LineKindMask = 0xE0000000;
inline constexpr std::uint32_t ImportRefMark = 1u << 29;
inline constexpr std::uint32_t ExportMark = 2u << 29;
inline constexpr std::uint32_t StringRefMark = 4u << 29;
inline constexpr std::uint32_t CrossRefMark = 6u << 29; // "* Referenced by" blocks
inline constexpr std::uint32_t BannerMark = 7u << 29;   // function banners, and the entry point's beside them

// The kind bits of a line's marks as the walks write them today: the old pairs as one kind.
constexpr std::uint32_t NormalLineKind(std::uint32_t marks) {
    const std::uint32_t kind = marks & LineKindMask;
    return kind == (ImportRefMark | ExportMark)      ? ExportMark
           : kind == (ImportRefMark | StringRefMark) ? StringRefMark
                                                     : kind;
}

// Why a walk's listing ends before the code does, as its message told the user.
enum class ListingCut : std::uint8_t { None, LineLimit, WriteFailed };

struct ListingStore {
    WorkingFileHandle WorkingFile;
    WorkingFileHandle ProjectWorkingFile; // prepared by a project load, taken over by the next load
    // The files that saves of the listing replaced, being removed.
    FileRemovals Removals;
    // For tests: where the writes of its working files and of a save of its listing fail.
    WriteFaults Faults;
    // The text the listing is expected to take, for its working file: a header's until
    // AllocateLineArrays expects a walk's.
    std::uint64_t ExpectedText = 64u << 10;
    bool LoadedFromProject = false;         // the listing is a project's: nothing is written
    ListingKind Kind = ListingKind::Flat32; // set by each load, a project's too
    std::uint32_t MaxLines = 0;
    ZeroedArray<std::uint32_t> LineIndex;
    ZeroedArray<std::uint8_t> LineSizes;
    ZeroedArray<std::uint16_t> LineColours;
    // 64-bit listings only: bits 28 to 35 of each line's offset (LineOffset and SetLineOffset).
    ZeroedArray<std::uint8_t> LineOffsetHigh;
    std::uint64_t TextLimit = MaxWorkingFileBytes; // the bytes the offsets can address
    std::uint32_t LineCount = 0;
    std::uint32_t LinesStored = 0;   // entries filled in the line arrays; the trailer runs past LineCount
    std::uint32_t ReservedLines = 0; // the last lines of the arrays, kept for a walk's trailer
    bool WriteOk = true;
    std::uint64_t FreeSpaceAtStart = 0;
    // Marks for the next line written: one of the three reference kinds (StringRefPending for
    // one line), or, while an added annotation's lines are written, its kind, which goes first.
    bool ImportRefPending = false;
    bool ExportLinePending = false;
    bool StringRefPending = false;
    std::uint32_t AnnotationMark = 0;
    // What the header writers and the walks record of the listing they made.
    std::uint32_t CodeListingLine = 0;
    std::uint32_t EntryPointLine = 0;
    bool EntryPointLineKnown = false;
    std::uint32_t WalkEndAddress = 0;
    ListingCut Cut = ListingCut::None;
    bool ListingUnsaved = false;
};

// Clears what describes the previous listing: its lines, the marks pending and what the walks
// recorded (the header writers record the code listing's line in every listing they write). The
// working file and the line arrays are the load's to replace.
void ResetListingForLoad(ListingStore& st);

// Sizes the line arrays for a walk over codeBytes bytes of code, with the wider offsets of a
// 64-bit listing when Kind says so, and expects the text of such a walk. Shows its own message.
// A listing with cross-references gets twice the lines: its blocks are lines too.
bool AllocateLineArrays(ListingStore& st, Host& host, std::uint64_t codeBytes, bool crossReferences = false);

// Creates the working file exclusively under a unique hidden name in the first of folders that
// takes it. False, with errno of the last try, when none does.
bool CreateWorkingFile(ListingStore& st, const std::vector<std::string>& folders);
void DeleteWorkingFile(ListingStore& st);
// The working file's descriptor once every line is on disk, for a byte copy of the listing; -1
// with errno set when there is none or a write failed at any time (it is then not whole).
int FinishedWorkingFile(ListingStore& st);
// Renames the finished working file onto target, a path in the working file's file system;
// from then on the file is target's and the store no longer removes it. False with errno set
// when a write or the rename failed: the working file then stays the store's.
bool HandOverWorkingFile(ListingStore& st, const std::string& target);

void WriteLine(ListingStore& st, std::string_view text);
// printf-style WriteLine for header and annotation lines.
void WriteLineF(ListingStore& st, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteBlankLine(ListingStore& st);
// Takes back every line from lineCount on, out of the arrays and out of the working file.
void TruncateListing(ListingStore& st, std::uint32_t lineCount);
// Writes any buffered lines to disk and waits for them; WriteOk tells whether it worked.
void FlushWorkingFile(ListingStore& st);
// After a failed write: takes back every line that the file does not hold in full, so that the
// index names only bytes that are there. Gives the lines kept.
std::uint32_t DropLostLines(ListingStore& st);

// Lines composed in place. A walk lays its lines out straight in the working file's tail:
// LineSpace gives room for MaxLineLength characters and the line end, and CommitLine, called
// next, takes the first length of them as WriteLine would take a text. They run once per
// listing line, so they are inline, CommitLine always.
inline char* LineSpace(ListingStore& st) { return st.WorkingFile.LineSpace(); }

// Appends lines first to end - 1 of from, a store whose lines all sit in its buffered tail,
// with their sizes and marks, and flushes after the same lines as committing them one by one
// would. Stops after the first line whose flush fails (WriteOk tells); gives the lines appended.
// The caller has made sure that they fit the arrays and the text limit. A flush may write from
// from's tail, which then stays until WaitForWriteFrom.
std::uint32_t AppendStoredLines(ListingStore& st, const ListingStore& from, std::uint32_t first, std::uint32_t end);

// Where line n starts in the working file, and where it is set to start (with its marks).
inline std::uint64_t LineOffset(const ListingStore& st, std::uint32_t n) {
    const std::uint64_t low = st.LineIndex[n] & LineOffsetMask;
    return st.LineOffsetHigh.empty() ? low : low | (std::uint64_t{st.LineOffsetHigh[n]} << 28);
}
inline void SetLineOffset(ListingStore& st, std::uint32_t n, std::uint64_t offset, std::uint32_t marks) {
    st.LineIndex[n] = static_cast<std::uint32_t>(offset & LineOffsetMask) | marks;
    if (!st.LineOffsetHigh.empty()) st.LineOffsetHigh[n] = static_cast<std::uint8_t>(offset >> 28);
}

[[gnu::always_inline]] inline void CommitLine(ListingStore& st, std::size_t length) {
    if (st.LoadedFromProject) return;
    length = std::min(length, MaxLineLength);
    st.WriteOk = true;
    WorkingFileHandle& f = st.WorkingFile;
    const std::uint32_t n = st.LineCount;
    // Never index past the arrays (nor into the room kept for the trailer) or past the offsets
    // the index can hold.
    if (n + st.ReservedLines >= st.MaxLines || f.Size() + length + 2 > st.TextLimit) {
        st.StringRefPending = false;
        return;
    }
    // One kind a line: an export line written while the instruction's import reference waits
    // is an export line.
    std::uint32_t marks = st.ImportRefPending ? ImportRefMark : 0;
    if (st.StringRefPending) marks = StringRefMark;
    if (st.ExportLinePending) marks = ExportMark;
    if (st.AnnotationMark != 0) marks = st.AnnotationMark;
    SetLineOffset(st, n, f.Size(), marks);
    st.LineSizes[n] = static_cast<std::uint8_t>(length);
    if (marks != 0) st.LineColours[n] = static_cast<std::uint16_t>((length & 0xFF) << 8);
    st.LineCount = n + 1;
    st.LinesStored = std::max(st.LinesStored, n + 1);
    st.WriteOk = f.AppendLine(length);
    st.StringRefPending = false;
}

// The lines of a walk's trailer. While a walk runs they are kept free at the end of the arrays,
// so however many lines its last instruction writes, the trailer fits.
inline constexpr std::uint32_t TrailerLines = 200;

// True when a walk must stop: TrailerLines short of MaxLines, or the text within a megabyte
// (room for one instruction's lines and the trailer) of the TextLimit bytes that line offsets
// address.
inline bool ListingNearCapacity(const ListingStore& st) {
    return st.LineCount + TrailerLines >= st.MaxLines || st.WorkingFile.Size() + (1u << 20) >= st.TextLimit;
}

} // namespace zorbix
