#pragma once
// What both code walks share: reading the code, laying out an instruction line, progress,
// status and the early stops.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/host.h"
#include "decoder/code_bytes.h"
#include "decoder/decode_context.h"
#include "decoder/text.h"
#include "listing/code_address.h"
#include "listing/code_walk.h"
#include "listing/listing_store.h"
#include "listing/walk_state.h"

namespace zorbix {

// Points the decoder at the file buffer for a walk over code of the given kind.
inline DecodeContext& WalkDecodeContext(WalkRecords& s, CodeKind kind) {
    s.Decode.Code = {s.Input.CodeRegion.Data(), s.Input.CodeRegion.Size()};
    s.Decode.Kind = kind;
    return s.Decode;
}

// The bytes of the code region the load opened: RawImageSize bytes from CodeFileOffset, as far
// as the file holds them. The decoder reads zeros past them, past the last instruction too.
inline std::uint32_t CodeRegionBytes(const InputData& in) { return static_cast<std::uint32_t>(in.CodeRegion.Size()); }

// An instruction line after its address field (with its trailing space) of addressLength
// characters, which out already holds: the bytes of buffer indices first to last as "%02X",
// spaces up to the column before textColumn, one space, the text. Returns the line's length; out
// holds MaxLineLength + 1 characters (LineSpace gives as many). Always inlined: in the walks'
// loops the address width and the column are constants and the text comes straight from the
// decoder's record, which saves a good part of the layout's cost per line.
[[gnu::always_inline]] inline std::size_t ComposeLineAfterAddress(char* out, std::size_t addressLength,
                                                                  const DecodeContext& c, std::uint32_t first,
                                                                  std::uint32_t last, std::string_view text,
                                                                  std::size_t textColumn = 34) {
    constexpr std::uint32_t MaxBytesShown = 100; // keeps the line within MaxLineLength
    std::size_t n = std::min<std::size_t>(addressLength, 32);
    // Blanks up to the text column go first, in one move of a known size; the bytes overwrite them.
    std::memset(out + n, ' ', textColumn);
    const std::uint32_t count = std::min(last - first + 1, MaxBytesShown);
    const std::uint64_t at = std::uint64_t{c.Decoder.CodeBufferBase} + first;
    if (count <= 8 && at + 8 <= c.Code.Size) {
        // Eight bytes or fewer, nearly every instruction: eight pairs whatever the count, so
        // that no loop end is mispredicted, and the blanks after the instruction's pairs put back.
        const std::uint8_t* code = c.Code.Data + at;
        char* pairs = out + n;
        std::memcpy(pairs, HexPairs.Pairs[code[0]], 2);
        std::memcpy(pairs + 2, HexPairs.Pairs[code[1]], 2);
        std::memcpy(pairs + 4, HexPairs.Pairs[code[2]], 2);
        std::memcpy(pairs + 6, HexPairs.Pairs[code[3]], 2);
        std::memcpy(pairs + 8, HexPairs.Pairs[code[4]], 2);
        std::memcpy(pairs + 10, HexPairs.Pairs[code[5]], 2);
        std::memcpy(pairs + 12, HexPairs.Pairs[code[6]], 2);
        std::memcpy(pairs + 14, HexPairs.Pairs[code[7]], 2);
        n += 2 * count;
        std::memset(out + n, ' ', 16);
    } else if (at + count <= c.Code.Size) {
        const std::uint8_t* code = c.Code.Data + at;
        for (std::uint32_t i = 0; i < count; ++i, n += 2)
            std::memcpy(out + n, HexPairs.Pairs[code[i]], 2);
    } else {
        for (std::uint32_t i = 0; i < count; ++i, n += 2)
            std::memcpy(out + n, HexPairs.Pairs[CodeByte(c, first + i)], 2);
    }
    n = std::max(n, textColumn - 1);
    out[n++] = ' ';
    const std::size_t t = std::min({text.size(), std::size_t{80}, MaxLineLength - n});
    CopyText(out + n, text.data(), t);
    n += t;
    out[n] = 0;
    return n;
}

// The same with the address field (at most 32 characters) copied in first.
inline std::size_t ComposeInstructionLine(char* out, std::string_view addressField, const DecodeContext& c,
                                          std::uint32_t first, std::uint32_t last, std::string_view text) {
    const std::size_t n = std::min<std::size_t>(addressField.size(), 32);
    std::memcpy(out, addressField.data(), n);
    return ComposeLineAfterAddress(out, n, c, first, last, text);
}

// A data byte line of a flat listing: the address field of the kind (with address already
// printed, any 64-bit base added), the byte, 22 spaces and "db" with the byte again.
void WriteDataByteLine(ListingStore& st, std::uint64_t address, std::uint8_t byte);

// Zero filler: a line "db %2u DUP(0)" for the run of zero bytes at index, at most 10 of them and
// never past WalkLength; BlankAfter is set when a nonzero byte or the end follows. Returns the
// run's last index.
std::uint32_t ZeroRunLine(WalkState& walk, DecodeContext& c, std::uint32_t index);
// A "db 0" or "db 2 DUP(0)" filler line of bytes zero bytes, followed by two blank lines.
std::uint32_t ZeroFillerLine(WalkState& walk, DecodeContext& c, std::uint32_t index, std::uint32_t bytes);

// The progress bar of a walk over Length bytes moves at most once per 3 percent. The index at
// which it moves next is kept, so that no division is made per instruction.
struct WalkProgress {
    std::uint64_t Length = 0;
    unsigned Last = 0;
    std::uint64_t NextIndex = UINT64_MAX;

    void Start(std::uint64_t length) {
        Length = length;
        Last = 0;
        Schedule();
    }
    void Update(Host& host, std::uint64_t index) {
        if (index < NextIndex) return;
        Last = static_cast<unsigned>(index * 100 / Length);
        host.ProgressSet(Last);
        Schedule();
    }
    unsigned Percent(std::uint64_t index) const {
        return Length == 0 ? 0 : static_cast<unsigned>(index * 100 / Length);
    }

  private:
    // The first index whose percent passes Last + 2.
    void Schedule() { NextIndex = Length == 0 ? UINT64_MAX : ((Last + 3) * Length + 99) / 100; }
};

// The status text of a walk that has written lineCount lines: "Disassembling File: %s -
// Processing Line: %lu" with the input's title, or, walking segment `segment` of `segments` of
// 16-bit code, "Disassembling Code Seg %lu of %lu in File: %s - Processing Line: %lu".
std::string WalkStatusText(const std::string& title, std::uint32_t lineCount, std::uint32_t segment = 0,
                           std::uint32_t segments = 0);

// The address of the last code line before line end; none when none lies within the lines one
// instruction can write.
std::optional<CodeAddress> LastLineAddress(ListingStore& st, std::uint32_t end);

// The line limit (or the 2^28-byte text limit) was reached: beep, status, message.
void ReportListingFull(ListingStore& st, Host& host, std::string_view statusText);
// A write to the working file failed: how far the walk got and how much space is left.
void ReportWriteFailure(const ListingStore& st, Host& host, unsigned percent);

// A write to the working file failed: the lines the file does not hold leave the listing, and
// the host hears how far the walk got, to its last instruction line that is there; indexOf gives
// that line's buffer index from its address (0 where it lies outside what progress measures).
// Told once a load: the writes after the first failure fail as well.
template <class IndexOf>
void StopAfterFailedWrite(ListingStore& st, Host& host, const WalkProgress& progress, IndexOf indexOf) {
    const std::uint32_t kept = DropLostLines(st);
    if (st.Cut == ListingCut::WriteFailed) return;
    st.Cut = ListingCut::WriteFailed;
    const std::optional<CodeAddress> last = LastLineAddress(st, kept);
    ReportWriteFailure(st, host, progress.Percent(last ? indexOf(*last) : 0));
}

// Whether every line so far is in the file once the write in flight is done: at the end of the
// code a failure of the last full tail shows here, not only after the trailer.
inline bool LinesWritten(ListingStore& st) {
    if (!st.WorkingFile.FinishWrite()) st.WriteOk = false;
    return st.WriteOk;
}

// The end of a walk, after its trailer: every line goes to the file now. A listing small enough
// to wait in memory whole meets a full disk only here, and is told as one that met it on the way.
template <class IndexOf>
void WriteOutWalk(ListingStore& st, Host& host, const WalkProgress& progress, IndexOf indexOf) {
    FlushWorkingFile(st);
    if (!LinesWritten(st)) StopAfterFailedWrite(st, host, progress, indexOf);
}

// The main loop of both walks, over buffer indices from index to WalkLength: line(index) writes
// the lines of the line start at index and gives the next one. Before each line start, and after
// the last, the loop stops at the line limit or after a failed write, telling the host, and it
// keeps the progress bar and the status text (statusText(), every 200 lines) current.
template <class StatusText, class IndexOf, class Line>
[[gnu::always_inline]] inline void WalkLines(WalkRecords& s, Host& host, WalkProgress& progress, std::uint32_t index,
                                             StatusText statusText, IndexOf indexOf, Line line) {
    ListingStore& st = s.Listing;
    WalkState& ws = s.Walk;
    while (index < ws.WalkLength) {
        if (ListingNearCapacity(st)) {
            ReportListingFull(st, host, statusText());
            return;
        }
        ws.BlankAfter = false;
        if (!st.WriteOk) break;
        progress.Update(host, index);
        if (st.LineCount > ws.LastProgressLine + 200) {
            ws.LastProgressLine = st.LineCount;
            host.StatusText(statusText());
        }
        index = line(index);
    }
    if (!LinesWritten(st)) StopAfterFailedWrite(st, host, progress, indexOf);
}

// The trailer of a walk's listing: 200 lines of one space, in a flat listing with endLine (the
// "End Of Listing" line) after the first 100. Only the first 100 (with the end line and one more
// after it) count in LineCount: the others are written past it so that the view can always read
// a full page from any top line. Gives back the lines kept free for it.
void WriteTrailer(ListingStore& st, std::string_view endLine);

} // namespace zorbix
