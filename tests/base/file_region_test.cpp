// The view of a file's code: its bytes mapped or read from any offset; a file cut while mapped
// reads as zeros past the cut and says it lost bytes, never ending the program; a SIGBUS of
// another mapping still ends it as it would have.
#include "base/file_region.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zorbix {
namespace {

constexpr std::size_t FileBytes = 5 * 4096 + 123;

std::vector<unsigned char> Pattern() {
    std::vector<unsigned char> bytes(FileBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(1 + (i * 7 + i / 251) % 255); // never 0
    return bytes;
}

int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

TEST(FileRegion, HoldsTheBytesFromAnyOffsetMappedOrRead) {
    test::TempDir dir;
    const std::vector<unsigned char> bytes = Pattern();
    const int fd = OpenForReading(dir.Write("code.bin", bytes));
    ASSERT_GE(fd, 0);
    struct Case {
        std::uint64_t Offset, Length;
    };
    const Case cases[] = {{0, FileBytes}, {1, 4096}, {4095, 2}, {4096, 8192}, {777, FileBytes - 777}, {FileBytes, 0}};
    for (bool read : {false, true}) {
        for (const Case& c : cases) {
            FileRegion region;
            ASSERT_TRUE(region.Open(fd, c.Offset, c.Length, read)) << c.Offset;
            EXPECT_EQ(region.Mapped(), !read && c.Length != 0);
            ASSERT_EQ(region.Size(), c.Length);
            EXPECT_TRUE(std::equal(region.Data(), region.Data() + region.Size(), bytes.begin() + c.Offset))
                << c.Offset << (read ? " read" : " mapped");
            EXPECT_FALSE(region.Lost());
        }
    }
    // Moved, the mapping goes with the region; reset, it is gone.
    FileRegion first;
    ASSERT_TRUE(first.Open(fd, 100, 5000));
    FileRegion second = std::move(first);
    EXPECT_EQ(second.Data()[0], bytes[100]);
    EXPECT_EQ(first.Size(), 0u);
    second.Reset();
    EXPECT_EQ(second.Data(), nullptr);
    ::close(fd);
}

// The file cut while the region is open: the bytes before the cut still read as the file's, the
// lost ones as zeros, and the region says that it lost bytes. A read ending short says so too.
TEST(FileRegion, AFileCutWhileOpenReadsZerosPastTheCutAndSaysSo) {
    test::TempDir dir;
    const std::vector<unsigned char> bytes = Pattern();
    const std::string path = dir.Write("code.bin", bytes);
    const std::uint64_t cuts[] = {0, 100, 4096, 2 * 4096 + 1, FileBytes - 1};
    for (std::uint64_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        dir.Write("code.bin", bytes);
        const int fd = OpenForReading(path);
        ASSERT_GE(fd, 0);
        FileRegion region;
        ASSERT_TRUE(region.Open(fd, 10, FileBytes - 10));
        ASSERT_TRUE(region.Mapped());
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        std::size_t kept = 0, zeros = 0;
        for (std::size_t i = 0; i < region.Size(); ++i) {
            const unsigned char b = region.Data()[i];
            kept += b == bytes[10 + i];
            zeros += b == 0;
        }
        // Up to the cut the file's bytes, after it zeros: the rest of the cut's page as the system
        // fills it, the whole pages after it as the handler puts them in.
        const std::uint64_t inPage = (cut + 4095) / 4096 * 4096;
        EXPECT_EQ(kept, cut > 10 ? cut - 10 : 0);
        EXPECT_EQ(zeros, region.Size() - kept);
        EXPECT_EQ(region.Lost(), inPage < FileBytes);
        ::close(fd);
    }
    // Read instead of mapped, after the cut: fewer bytes than asked, and lost.
    dir.Write("code.bin", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 1000));
    const int fd = OpenForReading(path);
    FileRegion read;
    ASSERT_TRUE(read.Open(fd, 10, FileBytes - 10, true));
    EXPECT_EQ(read.Size(), 990u);
    EXPECT_TRUE(read.Lost());
    ::close(fd);
}

// Only the regions' own pages are taken care of: a cut file mapped by anyone else still ends the
// program by SIGBUS when its lost page is read, and so does a SIGBUS sent by kill, whose sender
// stands where a fault's address would.
TEST(FileRegion, AnyOtherSigbusStillEndsTheProgram) {
    test::TempDir dir;
    const std::string path = dir.Write("other.bin", Pattern());
    struct Case {
        const char* What;
        bool Sent;
    };
    const Case cases[] = {{"a lost page of another mapping", false}, {"a SIGBUS sent by kill", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        dir.Write("other.bin", Pattern());
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = OpenForReading(path);
            FileRegion region; // installs the handler
            if (fd < 0 || !region.Open(fd, 0, FileBytes)) ::_exit(3);
            if (c.Sent) {
                ::kill(::getpid(), SIGBUS);
            } else {
                void* other = ::mmap(nullptr, FileBytes, PROT_READ, MAP_PRIVATE, fd, 0);
                if (other == MAP_FAILED || ::truncate(path.c_str(), 0) != 0) ::_exit(4);
                volatile unsigned char sink = static_cast<volatile unsigned char*>(other)[3 * 4096];
                (void)sink;
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
#ifdef __SANITIZE_ADDRESS__
        // The sanitizer's own handler came first: it reports the signal and ends the program.
        ASSERT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
        if (WIFEXITED(status)) {
            EXPECT_NE(WEXITSTATUS(status), 0);
            EXPECT_NE(WEXITSTATUS(status), 3);
            EXPECT_NE(WEXITSTATUS(status), 4);
        }
#else
        ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(WTERMSIG(status), SIGBUS);
#endif
    }
}

} // namespace
} // namespace zorbix
