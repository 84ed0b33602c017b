#pragma once
// The working file's disk space, claimed ahead of the writes that fill it. A file system that
// allocates blocks as the data reaches the disk (ext4) otherwise books each block one by one as
// a write brings it, about a third of the writes' system time. Only a hint: where the space
// cannot be claimed, the writes take it as they go.
#include <cstdint>

namespace zorbix {

class SpaceReservation {
  public:
    // The file is expected to grow to about expectedBytes: no claim reaches past that by more
    // than the writes themselves do.
    void Expect(std::uint64_t expectedBytes) { Expected_ = expectedBytes; }
    // Claims the space up to end, and some way beyond, before a write reaches it.
    void Ahead(int fd, std::uint64_t end);
    // The file was cut to size: nothing is claimed past it.
    void CutTo(std::uint64_t size) {
        if (size < Claimed_) Claimed_ = size;
    }
    // Once the last byte is written: gives back the space claimed beyond the file's end.
    void Release(int fd);

  private:
    std::uint64_t Expected_ = 0;
    std::uint64_t Claimed_ = 0; // the space is claimed up to here
    bool Refused_ = false;      // the file system claims no space ahead: the writes take it
};

} // namespace zorbix
