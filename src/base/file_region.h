#pragma once
// A read-only view of bytes of an open file, for the code a walk decodes. It is mapped where the
// system maps the file, so that only the pages a walk reaches are read and the memory follows
// the listing, not the file; where it cannot be mapped the bytes are read into memory.
//
// A mapped file that is cut while mapped would end the program with SIGBUS when its lost pages
// are read. A handler of that signal puts zero pages in their place and marks the region lost
// instead, so the reader goes on and its owner learns of it (Lost) when the reading is done;
// a SIGBUS of any other address is left to what handled it before.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/zeroed_array.h"

namespace zorbix {

class FileRegion {
  public:
    FileRegion() = default;
    FileRegion(FileRegion&& other) noexcept { *this = std::move(other); }
    FileRegion& operator=(FileRegion&& other) noexcept;
    ~FileRegion() { Reset(); }

    // Bytes offset to offset + length of fd, mapped unless readInstead (or the system refuses the
    // mapping). False when the bytes cannot be had in memory at all.
    bool Open(int fd, std::uint64_t offset, std::uint64_t length, bool readInstead = false);
    // Drops the view; its bytes are no longer to be read.
    void Reset();

    const std::uint8_t* Data() const { return Data_; }
    std::size_t Size() const { return Size_; }
    bool Mapped() const { return Slot_ >= 0; }
    // Whether the region holds fewer bytes than it was opened for: a read that ended short, or a
    // mapped file that lost pages since (they read as zeros). Either way the file was cut.
    bool Lost() const;

  private:
    bool Map(int fd, std::uint64_t offset, std::uint64_t length);
    bool Read(int fd, std::uint64_t offset, std::uint64_t length);

    const std::uint8_t* Data_ = nullptr;
    std::size_t Size_ = 0;
    void* Mapping_ = nullptr;
    std::size_t MappingLength_ = 0;
    int Slot_ = -1; // the mapping's slot in the SIGBUS handler's table
    ZeroedArray<std::uint8_t> Copy_;
    bool ReadShort_ = false;
};

} // namespace zorbix
