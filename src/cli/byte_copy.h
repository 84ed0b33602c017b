#pragma once
// Moves the listing's bytes from the working file to the tool's output.
#include <cstdint>

namespace zorbix {

// Copies the first count bytes of the file in to out at out's position: inside the kernel
// where it allows (copy_file_range into a regular file, sendfile into anything else), else in
// large blocks. 0, or the errno of the failure; a copy that ends short is EIO.
int CopyBytes(int in, std::uint64_t count, int out);

} // namespace zorbix
