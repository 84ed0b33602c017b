/*
 * Produces the text for data bytes and runs of zeros, the status text, the reports of an early
 * stop, and the trailer that ends a listing. The two zero fillers put their text into the
 * decoder's record and set BlankAfter in the walk state, while the data byte line and the trailer
 * go straight to the listing store. When a walk is cut short, the reports tell the user through
 * the host; after a failed write, the last address found by reading lines backwards gives the
 * percentage they show.
 */
#include "listing/walk_common.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decoder/code_bytes.h"
#include "decoder/text.h"
#include "listing/listing_reader.h"

namespace zorbix {

void WriteDataByteLine(ListingStore& st, std::uint64_t address, std::uint8_t byte) {
    // The byte is printed twice at different widths: 5 gives "05" in the byte column but "db 5"
    // after it.
    const std::string field = AddressField(FlatAddress(st.Kind, address));
    WriteLineF(st, "%s %02X                      db %01X", field.c_str(), byte, byte);
}

// The byte at index is counted without being read, so the caller must already know it is zero. A
// run of 23 zeros takes three calls, giving 10, 10 and 3; only the last sets BlankAfter, so no gap
// splits the run.
std::uint32_t ZeroRunLine(WalkState& walk, DecodeContext& c, std::uint32_t index) {
    std::uint32_t n = 1;
    while (n < 10 && index + n < walk.WalkLength && CodeByte(c, index + n) == 0)
        ++n;
    static constexpr char Counts[][3] = {" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"};
    TextOut out(c.Decoder);
    out.Put("db ");
    out.Put(Counts[n]);
    out.Put(" DUP(0)");
    out.Finish();
    if (index + n >= walk.WalkLength || CodeByte(c, index + n) != 0) walk.BlankAfter = true;
    // The last index covered, not the next one: a run of 3 at index 100 gives 102.
    return index + n - 1;
}

// Neither the bytes nor WalkLength is checked here, and bytes must be 1 or 2, since any value but
// 1 prints the two-byte form.
std::uint32_t ZeroFillerLine(WalkState& walk, DecodeContext& c, std::uint32_t index, std::uint32_t bytes) {
    TextOut out(c.Decoder);
    out.Put(bytes == 1 ? "db 0" : "db 2 DUP(0)");
    out.Finish();
    walk.BlankAfter = true;
    return index + bytes - 1;
}

std::string WalkStatusText(const std::string& title, std::uint32_t lineCount, std::uint32_t segment,
                           std::uint32_t segments) {
    // Put together without a formatted print, which would cost more than the 200 lines between
    // two status texts; cut at 511 characters as a print into a buffer of 512 would be.
    std::string text = "Disassembling ";
    if (segment != 0) {
        text += "Code Seg ";
        text += std::to_string(segment);
        text += " of ";
        text += std::to_string(segments);
        text += " in ";
    }
    text += "File: ";
    // Going through c_str ends the title at its first zero byte, as %s would.
    text += title.c_str();
    text += " - Processing Line: ";
    text += std::to_string(lineCount);
    // The line number comes last, so a very long title pushes it out of the text.
    if (text.size() > 511) text.resize(511);
    return text;
}

void ReportListingFull(ListingStore& st, Host& host, std::string_view statusText) {
    st.Cut = ListingCut::LineLimit;
    host.Beep();
    host.StatusText(statusText);
    // At the text limit the arrays still have room: say how many lines were made.
    unsigned long lines = st.LineCount + 200 >= st.MaxLines ? st.MaxLines : st.LineCount;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Orlenix could only allocate enough memory to process %lu lines of Text.\n\nThe "
                  "disassembly listing will not be complete and search functions may not be "
                  "successful.\n\nYou can free/add additional memory by closing all other programs, "
                  "increasing RAM and/or virtual memory. Also be sure to have at least 150MB of free "
                  "space on your working drive.\n\nIf you are running Win 3.1 with Win32S, please note "
                  "that Orlenix works better in Windows 95 when disassembling large files",
                  lines);
    ShowMessage(host, "Orlenix User Message", text);
}

std::optional<CodeAddress> LastLineAddress(ListingStore& st, std::uint32_t end) {
    // An instruction writes its annotations before it: at most one line per export and a few more.
    constexpr std::uint32_t LinesBack = MaxExports + 100;
    LineBuffer buffer;
    // n is one past the line being read, so end 0 reads nothing and the unsigned n - 1 cannot
    // wrap.
    for (std::uint32_t n = end; n > 0 && end - n < LinesBack; --n) {
        const std::optional<CodeAddress> address =
            LineAddress(st.Kind, ReadLinePrefix(st, n - 1, AddressFieldWidth(st.Kind), buffer));
        if (address) return address;
    }
    return std::nullopt;
}

void ReportWriteFailure(const ListingStore& st, Host& host, unsigned percent) {
    std::uint64_t freeNow = 0;
    struct statvfs vfs {};
    // Without an open file, or when the query fails, the message reports 0 bytes free.
    if (st.WorkingFile.Fd() >= 0 && ::fstatvfs(st.WorkingFile.Fd(), &vfs) == 0)
        freeNow = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    // Megabytes of 1,024,000 bytes, as the message has always counted them; below one, kilobytes
    // (a small disk would otherwise have had "0 MB" before the start).
    const bool megabytes = st.FreeSpaceAtStart >= 1024000;
    char text[1024];
    // Both divisions round down: 2,048,000 bytes at the start read as "2 MB", and 1,023,999 as
    // "999 KB".
    std::snprintf(text, sizeof text,
                  "Disassembly is only %lu percent complete. The disassembly listing will not be "
                  "complete and search functions may not be successful.\n\nThere is currently %llu "
                  "bytes of free space on the working drive. There was %llu %s of free space before "
                  "the start of this disassembly.\n\nBe sure that you have at least 150MB or more of "
                  "free disk space on your working drive before starting Orlenix.\n\n",
                  static_cast<unsigned long>(percent), static_cast<unsigned long long>(freeNow),
                  static_cast<unsigned long long>(st.FreeSpaceAtStart / (megabytes ? 1024000 : 1024)),
                  megabytes ? "MB" : "KB");
    ShowMessage(host, "Orlenix User Message", text);
}

void WriteTrailer(ListingStore& st, std::string_view endLine) {
    st.ReservedLines = 0;
    for (int i = 0; i < 100; ++i)
        WriteLine(st, " ");
    // The end line takes the place of one blank, so 200 lines are written either way.
    const int after = endLine.empty() ? 100 : 99;
    if (!endLine.empty()) WriteLine(st, endLine);
    for (int i = 0; i < after; ++i)
        WriteLine(st, " ");
    // With all 200 written, a listing of 1000 lines ends at a count of 1102 with an end line, or
    // 1100 without.
    st.LineCount -= endLine.empty() ? 100 : 98;
    st.ListingUnsaved = true;
}

} // namespace zorbix
