#pragma once
// Descriptors 0 to 2 open before the program opens any file of its own: a program started with
// one of them closed would otherwise get its input or its working file there, and write the
// listing meant for stdout into a file it has open.

namespace zorbix {

// Opens /dev/null on each of descriptors 0 to 2 that is closed, for the direction that it is not
// used in (stdin for writing, stdout and stderr for reading), so that a use of a closed one fails
// as it would have. False when one stays closed.
bool OpenClosedStandardDescriptors();

} // namespace zorbix
