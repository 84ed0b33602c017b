// The walk's message for a full disk says how much space there was before the start: megabytes
// of 1,024,000 bytes as it always counted them, kilobytes below one of them.
#include <gtest/gtest.h>

#include "listing/walk_common.h"
#include "support/scripted_host.h"

namespace zorbix {
namespace {

TEST(WriteFailureMessage, TellsTheFreeSpaceBeforeTheStartInMegabytesOrBelowOneInKilobytes) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "There was 0 KB of free space"},
        {1023, "There was 0 KB of free space"},
        {500000, "There was 488 KB of free space"},
        {1023999, "There was 999 KB of free space"},
        {1024000, "There was 1 MB of free space"},
        {5000000, "There was 4 MB of free space"},
        {std::uint64_t{1} << 42, "There was 4294967 MB of free space"},
    };
    for (const auto& [free, said] : cases) {
        ListingStore st;
        st.FreeSpaceAtStart = free;
        test::ScriptedHost host;
        ReportWriteFailure(st, host, 42);
        ASSERT_EQ(host.Messages.size(), 1u);
        EXPECT_EQ(host.Messages[0].Title, "Orlenix User Message");
        EXPECT_NE(host.Messages[0].Text.find(std::string(said) + " before the start of this disassembly."),
                  std::string::npos)
            << free << ": " << host.Messages[0].Text;
        EXPECT_EQ(host.Messages[0].Text.rfind("Disassembly is only 42 percent complete.", 0), 0u);
    }
}

} // namespace
} // namespace zorbix
