#include "listing/string_refs.h"

#include <algorithm>
#include <cstring>

namespace zorbix {

bool ResetStringRefs(StringRefTable& t) {
    t.StringRefCount = 0;
    t.StringPoolUsed = 0;
    return t.StringPool.Reset(StringPoolSize) && t.StringOffsets.Reset(MaxStringRefs);
}

namespace {

constexpr std::size_t WrapWidth = 30;
constexpr std::size_t LongestPiece = 46;
constexpr std::string_view Spaces = "                                                  ";

// Length of the first line's part of quoted, and whether the text counts as wrapped.
std::size_t FirstPartLength(std::string_view quoted, bool& wrapped) {
    // The opening quote counts here. A size of 30 stays whole; at size 60 a space at index 34
    // gives 35, and no space from 30 to 46 gives 47, the quote plus 46 characters.
    wrapped = quoted.size() > WrapWidth;
    if (!wrapped) return quoted.size();
    for (std::size_t pos = WrapWidth; pos <= LongestPiece; ++pos) {
        if (pos >= quoted.size()) return quoted.size();
        if (quoted[pos] == ' ') return pos + 1;
    }
    return LongestPiece + 1;
}

// How much of quoted from at on one continuation line takes: up to the first space at or past
// its WrapWidth-th character, at most LongestPiece characters.
std::size_t PieceLength(std::string_view quoted, std::size_t at) {
    const std::size_t piece = std::min(quoted.size() - at, LongestPiece);
    if (piece < WrapWidth) return piece;
    const std::size_t space = quoted.substr(at + WrapWidth - 1, piece - (WrapWidth - 1)).find(' ');
    return space == std::string_view::npos ? piece : WrapWidth + space;
}

// The lines of WriteWrappedText, laid out in place in the store's tail (or, for a listing read
// from a project, which takes no lines, in a buffer of their own).
void WriteWrappedLines(ListingStore& st, std::string& noteText, std::string_view prefix, std::string_view quoted,
                       std::size_t firstLength, bool wrapped, std::size_t indent, bool marked) {
    char own[MaxLineLength + 2];
    const auto space = [&] { return st.LoadedFromProject ? own : LineSpace(st); };
    char* line = space();
    std::size_t n = 0;
    auto put = [&](std::string_view text) {
        std::size_t room = MaxLineLength - n;
        if (text.size() > room) text = text.substr(0, room);
        std::memcpy(line + n, text.data(), text.size());
        n += text.size();
    };

    put(prefix);
    put(quoted.substr(0, firstLength));
    put("\"");
    noteText.assign(line, n);
    st.StringRefPending = marked;
    CommitLine(st, n);

    if (!wrapped) return;
    const std::string_view lead = Spaces.substr(0, indent);
    for (std::size_t at = firstLength; at < quoted.size();) {
        line = space();
        const std::size_t piece = PieceLength(quoted, at);
        // Never longer than a line: at most 50 spaces, 46 characters and 4 marks.
        std::memcpy(line, lead.data(), lead.size());
        n = lead.size();
        std::memcpy(line + n, "->\"", 3);
        n += 3;
        std::memcpy(line + n, quoted.data() + at, piece);
        n += piece;
        line[n++] = '"';
        at += piece;
        st.StringRefPending = marked;
        CommitLine(st, n);
    }
}

} // namespace

void WriteStringReference(ListingStore& st, StringRefTable& t, std::string& noteText, std::string_view prefix,
                          std::string_view quoted, std::size_t indent, bool& needBlank) {
    bool wrapped = false;
    const std::size_t firstLength = FirstPartLength(quoted, wrapped);
    // The pool keeps the quoted first part with its terminating zero.
    char* pool = t.StringPool.data() + t.StringPoolUsed;
    std::memcpy(pool, quoted.data(), firstLength);
    pool[firstLength] = '"';
    pool[firstLength + 1] = 0;
    t.StringOffsets[t.StringRefCount] = t.StringPoolUsed;
    t.StringPoolUsed += static_cast<std::uint32_t>(firstLength + 2);
    t.StringRefCount += 1;

    if (needBlank) WriteBlankLine(st);
    needBlank = false;
    WriteWrappedLines(st, noteText, prefix, quoted, firstLength, wrapped, indent, true);
}

void WriteWrappedText(ListingStore& st, std::string& noteText, std::string_view prefix, std::string_view quoted,
                      std::size_t indent, bool marked) {
    bool wrapped = false;
    const std::size_t firstLength = FirstPartLength(quoted, wrapped);
    WriteWrappedLines(st, noteText, prefix, quoted, firstLength, wrapped, indent, marked);
}

void WriteSeparatorLine(ListingStore& st) {
    // Laid out in place: one follows nearly every reference block.
    constexpr std::string_view separator = "                                  |";
    if (st.LoadedFromProject) return;
    std::memcpy(LineSpace(st), separator.data(), separator.size());
    CommitLine(st, separator.size());
}

} // namespace zorbix
