#include "listing/space_reservation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zorbix {

namespace {

// A claim reaches this far beyond the last one, unless the file is expected to end sooner.
constexpr std::uint64_t ClaimStep = std::uint64_t{16} << 20;

} // namespace

void SpaceReservation::Ahead(int fd, std::uint64_t end) {
    if (end <= Claimed_ || Refused_ || fd < 0) return;
    std::uint64_t to = Claimed_ + ClaimStep;
    if (Claimed_ < Expected_) to = std::min(to, Expected_);
    to = std::max(to, end);
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(Claimed_), static_cast<off_t>(to - Claimed_)) == 0)
        Claimed_ = to;
    else
        Refused_ = true;
}

void SpaceReservation::Release(int fd) {
    if (Claimed_ == 0 || fd < 0) return;
    // Cut at the file's own size, which a failed write may have left short of what was
    // appended: a cut to the size it has frees the claimed blocks past it and changes no byte.
    struct stat file {};
    if (::fstat(fd, &file) == 0 && ::ftruncate(fd, file.st_size) == 0)
        Claimed_ = static_cast<std::uint64_t>(file.st_size);
}

} // namespace zorbix
