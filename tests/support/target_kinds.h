#pragma once
// The kinds of target a file the programs write may be given, made in a test's folder, with what
// the rules of output_target.h do to each: written (a regular file replaced whole, keeping its
// mode and owner), streamed (a FIFO or device written where it stands) or refused with a reason,
// the target left as it was. Every way out (the core's replacement file, the batch tool's -o and
// --project, the PDF) runs the same table.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/device_node.h"
#include "support/temp_dir.h"

namespace zorbix::test {

enum class TargetOutcome { Written, Streamed, Refused };

// Reads a FIFO on a thread of its own from before the writer opens it (a FIFO nobody reads is
// refused) until the writer closes it, or until Finish when no writer came.
class FifoReader {
  public:
    explicit FifoReader(const std::string& path) : Fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
        Thread_ = std::thread([this] {
            char block[1 << 16];
            for (;;) {
                pollfd p{Fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) {
                    if (Stop_) return;
                    continue;
                }
                const ssize_t n = ::read(Fd_, block, sizeof block);
                if (n > 0) Text_.append(block, static_cast<std::size_t>(n));
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
            }
        });
    }
    ~FifoReader() { Finish(); }
    // What arrived; the reader stops.
    const std::string& Finish() {
        Stop_ = true;
        if (Thread_.joinable()) Thread_.join();
        if (Fd_ >= 0) ::close(Fd_);
        Fd_ = -1;
        return Text_;
    }

  private:
    int Fd_;
    std::atomic<bool> Stop_{false};
    std::string Text_;
    std::thread Thread_;
};

// One target made in folder, beside the input program folder/prog.exe.
struct MadeTarget {
    std::string Path;         // the name the way is given
    std::string Written;      // the file that receives the bytes (a link's file); empty: none
    std::string Before;       // the bytes there before; a refused target keeps them
    mode_t Mode = 0;          // the mode the written file must have
    uid_t Owner = ::getuid(); // and its owner
    std::unique_ptr<FifoReader> Reader;
};

struct TargetKind {
    const char* Name;
    TargetOutcome Outcome;
    // What stands at the name given once the way has run: a link stays a link, a FIFO a FIFO.
    std::filesystem::file_type StandsAfter;
    std::string Reason; // a refusal's or failure's reason, as its line gives it
    std::function<MadeTarget(const std::filesystem::path& folder)> Make;
    bool NeedsRoot = false;
    bool AsNobody = false; // run as the nobody user when root, whose rights pass any folder's mode
};

inline mode_t NewFileModeHere() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

inline std::string WriteOld(const std::filesystem::path& path, mode_t mode) {
    std::ofstream(path, std::ios::binary) << "old bytes";
    ::chmod(path.c_str(), mode);
    return "old bytes";
}

inline MadeTarget NewName(const std::filesystem::path& path, mode_t mode = NewFileModeHere()) {
    return MadeTarget{.Path = path.string(), .Written = path.string(), .Mode = mode};
}

inline std::vector<TargetKind> TargetKinds() {
    namespace fs = std::filesystem;
    using O = TargetOutcome;
    using T = fs::file_type;
    const std::string name251(251, 'n'); // with ".alf", the longest name a folder takes
    return {
        {"NewFile", O::Written, T::regular, "", [](const fs::path& d) { return NewName(d / "out.alf"); }},
        {"RegularFileKeepsItsMode", O::Written, T::regular, "",
         [](const fs::path& d) {
             MadeTarget t = NewName(d / "out.alf", 0604);
             t.Before = WriteOld(t.Path, 0604);
             return t;
         }},
        {"FileOfAnotherOwnerKeepsItsOwner", O::Written, T::regular, "",
         [](const fs::path& d) {
             MadeTarget t = NewName(d / "out.alf", 0600);
             t.Before = WriteOld(t.Path, 0600);
             if (::chown(t.Path.c_str(), 65534, 65534) == 0) t.Owner = 65534;
             return t;
         },
         true},
        {"LinkToAFileIsFollowed", O::Written, T::symlink, "",
         [](const fs::path& d) {
             fs::create_directory(d / "elsewhere");
             MadeTarget t = NewName(d / "elsewhere" / "real.alf", 0640);
             t.Path = (d / "out.alf").string();
             t.Before = WriteOld(t.Written, 0640);
             fs::create_symlink("elsewhere/real.alf", t.Path);
             return t;
         }},
        {"DanglingLink", O::Refused, T::symlink, "not writing through dangling symlink",
         [](const fs::path& d) {
             fs::create_symlink("missing.alf", d / "out.alf");
             return MadeTarget{.Path = (d / "out.alf").string()};
         }},
        {"SelfLink", O::Refused, T::symlink, std::strerror(ELOOP),
         [](const fs::path& d) {
             fs::create_symlink("out.alf", d / "out.alf");
             return MadeTarget{.Path = (d / "out.alf").string()};
         }},
        {"FifoWithAReader", O::Streamed, T::fifo, "",
         [](const fs::path& d) {
             MadeTarget t{.Path = (d / "out.fifo").string()};
             ::mkfifo(t.Path.c_str(), 0600);
             t.Reader = std::make_unique<FifoReader>(t.Path);
             return t;
         }},
        {"FifoWithoutAReader", O::Refused, T::fifo, "No process reads the FIFO",
         [](const fs::path& d) {
             MadeTarget t{.Path = (d / "out.fifo").string()};
             ::mkfifo(t.Path.c_str(), 0600);
             return t;
         }},
        {"NullDeviceOfOurOwn", O::Streamed, T::character, "",
         [](const fs::path& d) { return MadeTarget{.Path = MakeDevice(d, "mynull", NullDevice).value_or("")}; }, true},
        {"FullDeviceOfOurOwn", O::Refused, T::character, std::strerror(ENOSPC),
         [](const fs::path& d) { return MadeTarget{.Path = MakeDevice(d, "myfull", FullDevice).value_or("")}; }, true},
        {"Folder", O::Refused, T::directory, std::strerror(EISDIR),
         [](const fs::path& d) {
             fs::create_directory(d / "out.alf");
             return MadeTarget{.Path = (d / "out.alf").string()};
         }},
        {"TheInput", O::Refused, T::regular, "",
         [](const fs::path& d) { return MadeTarget{.Path = (d / "prog.exe").string()}; }},
        {"AHardLinkToTheInput", O::Refused, T::regular, "",
         [](const fs::path& d) {
             fs::create_hard_link(d / "prog.exe", d / "other.alf");
             return MadeTarget{.Path = (d / "other.alf").string()};
         }},
        {"ReadOnlyFolder", O::Refused, T::regular, std::strerror(EACCES),
         [](const fs::path& d) {
             fs::create_directory(d / "ro");
             MadeTarget t = NewName(d / "ro" / "out.alf");
             t.Before = WriteOld(t.Path, 0644);
             ::chmod((d / "ro").c_str(), 0555);
             return t;
         },
         false, true},
        {"MissingFolder", O::Refused, T::not_found, std::strerror(ENOENT),
         [](const fs::path& d) { return MadeTarget{.Path = (d / "missing" / "out.alf").string()}; }},
        {"LongestName", O::Written, T::regular, "",
         [name251](const fs::path& d) { return NewName(d / (name251 + ".alf")); }},
        {"NameTooLong", O::Refused, T::not_found, std::strerror(ENAMETOOLONG),
         [name251](const fs::path& d) { return MadeTarget{.Path = (d / (name251 + "n.alf")).string()}; }},
    };
}

inline void PrintTo(const TargetKind& kind, std::ostream* out) { *out << kind.Name; }

inline std::string KindName(const testing::TestParamInfo<TargetKind>& info) { return info.param.Name; }

// Every name in folder and below.
inline std::vector<std::string> NamesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A test folder for one target, with the input program beside it (folder/prog.exe).
struct TargetCase {
    TempDir Dir;
    std::filesystem::path Folder;
    MadeTarget Target;
    std::string Input;
    std::string Program;
    std::vector<std::string> NamesBefore;

    TargetCase(const TargetKind& kind, const std::string& program) : Program(program) {
        Folder = Dir.Path() / "case";
        std::filesystem::create_directory(Folder);
        Input = (Folder / "prog.exe").string();
        std::ofstream(Input, std::ios::binary) << program;
        if (kind.AsNobody) {
            // Open to the nobody user, who runs the way.
            ::chmod(Dir.Path().c_str(), 0777);
            ::chmod(Folder.c_str(), 0777);
            ::chmod(Input.c_str(), 0644);
        }
        Target = kind.Make(Folder);
        NamesBefore = NamesBelow(Folder);
    }
    ~TargetCase() {
        // A read-only folder of the test's own goes with the test.
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(Folder, ec))
            if (!e.is_symlink(ec) && e.is_directory(ec)) ::chmod(e.path().c_str(), 0755);
    }
    // Whether the way runs as the nobody user.
    static bool AsNobody(const TargetKind& kind) { return kind.AsNobody && ::geteuid() == 0; }
};

// Whether the run may test kind: a kind that needs root is skipped otherwise.
inline bool Runnable(const TargetKind& kind) { return !kind.NeedsRoot || ::geteuid() == 0; }

// Checks what the way did to the target: the bytes arrived (the written file holds them whole,
// with its mode and owner; a FIFO's reader got them) or the target is as it was. Either way
// nothing else is left in the folder but the files named in made (for a written target: what the
// way writes beside it), and what stood at the name stands there still. wrote tells whether the
// way reported success; isContent recognises what it writes.
inline void CheckTarget(const TargetKind& kind, TargetCase& c, bool wrote,
                        const std::function<bool(const std::string&)>& isContent,
                        const std::vector<std::string>& made = {}) {
    namespace fs = std::filesystem;
    MadeTarget& t = c.Target;
    const std::string streamed = t.Reader ? t.Reader->Finish() : std::string();
    std::vector<std::string> expected = c.NamesBefore;
    switch (kind.Outcome) {
    case TargetOutcome::Written: {
        EXPECT_TRUE(wrote);
        EXPECT_TRUE(isContent(ReadFileText(t.Written))) << t.Written;
        struct stat st {};
        ASSERT_EQ(::stat(t.Written.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, t.Mode);
        EXPECT_EQ(st.st_uid, t.Owner);
        expected.push_back(t.Written);
        expected.insert(expected.end(), made.begin(), made.end());
        break;
    }
    case TargetOutcome::Streamed:
        EXPECT_TRUE(wrote);
        if (t.Reader) {
            EXPECT_TRUE(isContent(streamed)) << streamed.size() << " bytes came through";
        }
        expected.insert(expected.end(), made.begin(), made.end());
        break;
    case TargetOutcome::Refused:
        EXPECT_FALSE(wrote);
        if (!t.Before.empty()) {
            EXPECT_EQ(ReadFileText(t.Written), t.Before);
        }
        break;
    }
    std::error_code ec;
    const fs::file_status standing = fs::symlink_status(t.Path, ec);
    if (kind.StandsAfter == fs::file_type::not_found) {
        EXPECT_FALSE(fs::exists(standing)) << t.Path;
    } else {
        EXPECT_EQ(standing.type(), kind.StandsAfter) << t.Path;
    }
    EXPECT_TRUE(ReadFileText(c.Input) == c.Program) << "the input changed";
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(NamesBelow(c.Folder), expected);
}

} // namespace zorbix::test
