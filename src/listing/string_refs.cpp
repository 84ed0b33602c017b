#include "listing/string_refs.h"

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
    wrapped = quoted.size() > WrapWidth;
    if (!wrapped) return quoted.size();
    for (std::size_t pos = WrapWidth; pos <= LongestPiece; ++pos) {
        if (pos >= quoted.size()) return quoted.size();
        if (quoted[pos] == ' ') return pos + 1;
    }
    return LongestPiece + 1;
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
    WriteWrappedText(st, noteText, prefix, quoted, indent, true);
}

void WriteWrappedText(ListingStore& st, std::string& noteText, std::string_view prefix, std::string_view quoted,
                      std::size_t indent, bool marked) {
    bool wrapped = false;
    const std::size_t firstLength = FirstPartLength(quoted, wrapped);

    char line[MaxLineLength + 1];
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
    WriteLine(st, noteText);

    if (!wrapped) return;
    std::size_t at = firstLength;
    while (at < quoted.size()) {
        n = 0;
        put(Spaces.substr(0, indent));
        put("->\"");
        std::size_t taken = 0;
        while (at < quoted.size()) {
            char c = quoted[at++];
            line[n++] = c;
            ++taken;
            if ((taken >= WrapWidth && c == ' ') || taken == LongestPiece) break;
        }
        put("\"");
        st.StringRefPending = marked;
        WriteLine(st, std::string_view(line, n));
    }
}

void WriteSeparatorLine(ListingStore& st) { WriteLine(st, "                                  |"); }

} // namespace zorbix
