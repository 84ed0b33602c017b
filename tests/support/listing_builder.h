#pragma once
// A state with a listing written line by line, each line with the marks of a reference
// annotation if asked, shown in a view of a given height: the starting point of the navigation
// and search tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state.h"
#include "listing/listing_reader.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix::test {

class ListingBuilder {
  public:
    ListingBuilder() {
        EXPECT_TRUE(AllocateLineArrays(s.Listing, host, 0));
        EXPECT_TRUE(CreateWorkingFile(s.Listing, {dir.Path().string()}));
        s.View.LinesPerScreen = 20;
        s.View.LinesPerPage = 60;
    }
    ~ListingBuilder() { DeleteWorkingFile(s.Listing); }

    // Appends a line of the given kind (ImportRefMark, ExportMark, StringRefMark, CrossRefMark,
    // BannerMark or 0), written as the walks write such lines.
    std::uint32_t Add(const std::string& text, std::uint32_t kind = 0) {
        ListingStore& st = s.Listing;
        st.ImportRefPending = kind == ImportRefMark;
        st.ExportLinePending = kind == ExportMark;
        st.StringRefPending = kind == StringRefMark;
        st.AnnotationMark = kind == CrossRefMark || kind == BannerMark ? kind : 0;
        WriteLine(st, text);
        st.ImportRefPending = st.ExportLinePending = false;
        st.AnnotationMark = 0;
        return st.LineCount - 1;
    }
    // The listing is complete: shown from line 0, and the host has seen nothing yet.
    void Show() {
        FlushWorkingFile(s.Listing);
        host.StatusTexts.clear();
        s.View.ListingShown = true;
        s.View.TopLine = 0;
    }
    std::string Text(std::uint32_t n) {
        LineBuffer buffer;
        return std::string(ReadLine(s.Listing, n, buffer));
    }
    bool Found(std::uint32_t n) const { return (LineMarks(s.Listing, n) & FoundMark) != 0; }
    std::uint16_t Span(std::uint32_t n) const { return LineSpan(s.Listing, n); }

    TempDir dir;
    ScriptedHost host;
    std::unique_ptr<DisassemblyState> state = std::make_unique<DisassemblyState>();
    DisassemblyState& s = *state;
};

} // namespace zorbix::test
