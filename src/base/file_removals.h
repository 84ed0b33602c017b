#pragma once
// Files removed by helper threads. Removing a file of many megabytes frees its blocks and cached
// pages, which takes longer than writing it did, so a save has a file it replaced removed after
// it returns; whoever holds the removals waits for the last of them when they go.
#include <future>
#include <string>
#include <vector>

namespace zorbix {

class FileRemovals {
  public:
    FileRemovals() = default;
    FileRemovals(FileRemovals&&) = default;
    // The removals given to this before are waited for.
    FileRemovals& operator=(FileRemovals&&) = default;
    ~FileRemovals() { Finish(); }

    // Removes path on a helper thread, or here and now when no thread can be had; the temporary
    // file registered in slot (temporary_files.h, -1 for none) is unregistered once it is gone.
    void Remove(const std::string& path, int slot = -1);
    // Waits until every file given is removed.
    void Finish() { Pending_.clear(); }

  private:
    std::vector<std::future<void>> Pending_;
};

} // namespace zorbix
