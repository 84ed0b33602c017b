/*
 * Writes the listing to a working file on the first call and hands every later caller the same
 * store, so a change one benchmark makes to it is seen by the next.
 */
#include "long_listing.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/quiet_host.h"

namespace zorbix::bench {

ListingStore& LongListing() {
    static std::unique_ptr<ListingStore> s = [] {
        auto state = std::make_unique<ListingStore>();
        QuietHost host;
        if (!AllocateLineArrays(*state, host, 2 * LongListingLines) ||
            !CreateWorkingFile(*state, {ZORBIX_BENCH_BINARY_DIR}))
            return state;
        char text[96];
        for (std::uint32_t i = 0; i < LongListingLines && state->LineCount + 1 < state->MaxLines; ++i) {
            // Both flags are set afresh before their line is written; a number divisible by both 7
            // and 20, such as 0 or 140, sets both.
            state->ImportRefPending = i % 7 == 0;
            state->StringRefPending = i % 20 == 0;
            const int n = std::snprintf(text, sizeof text, ":%08X 8B4508                 mov eax, dword ptr [ebp+08]",
                                        0x401000 + 3 * i);
            WriteLine(*state, std::string_view(text, static_cast<std::size_t>(n)));
        }
        state->ImportRefPending = false;
        FlushWorkingFile(*state);
        // The file stays open for the run; its name goes now.
        ::unlink(state->WorkingFile.Path().c_str());
        return state;
    }();
    return *s;
}

} // namespace zorbix::bench
