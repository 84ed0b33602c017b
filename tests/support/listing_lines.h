#pragma once
// Listings for tests whose lines say their number.
#include <gtest/gtest.h>

#include <string>

#include "app/state.h"
#include "listing/listing_store.h"

namespace zorbix::test {

// Appends count lines "line 0", "line 1", ...; with a length, each padded (or cut) to it with a
// letter of its own.
inline void WriteNumberedLines(ListingStore& st, std::uint32_t count, std::size_t length = 0) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string text = "line " + std::to_string(i);
        if (length) text.resize(length, char('a' + i % 26));
        WriteLine(st, text);
    }
}

// A shown listing of count numbered lines of the file "a.exe", in a working file of its own in
// folder.
inline void ShowNumberedListing(DisassemblyState& s, Host& host, std::uint32_t count, const std::string& folder) {
    ASSERT_TRUE(AllocateLineArrays(s.Listing, host, 0));
    ASSERT_TRUE(CreateWorkingFile(s.Listing, {folder}));
    WriteNumberedLines(s.Listing, count);
    s.Input.InputTitle = "a.exe";
    s.View.ListingShown = true;
}

} // namespace zorbix::test
