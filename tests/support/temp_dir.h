#pragma once
// A fresh directory for one test, made the current directory and the temporary folder ($TMPDIR)
// while the test runs (the working file is created in the one or the other), removed afterwards.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zorbix::test {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorbix-test-XXXXXX").string();
        Path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        Previous_ = std::filesystem::current_path();
        std::filesystem::current_path(Path_);
        if (const char* tmp = std::getenv("TMPDIR")) PreviousTmp_ = tmp;
        ::setenv("TMPDIR", Path_.c_str(), 1);
    }
    ~TempDir() {
        std::error_code ec;
        if (PreviousTmp_)
            ::setenv("TMPDIR", PreviousTmp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::current_path(Previous_, ec);
        std::filesystem::remove_all(Path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return Path_; }

    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        std::filesystem::path p = Path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    // Names in the directory that start with a dot: leftover working files.
    std::vector<std::string> HiddenFiles() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(Path_)) {
            std::string n = e.path().filename().string();
            if (!n.empty() && n[0] == '.') out.push_back(n);
        }
        return out;
    }

  private:
    std::filesystem::path Path_;
    std::filesystem::path Previous_;
    std::optional<std::string> PreviousTmp_;
};

inline std::string ReadFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace zorbix::test
