#pragma once
// The files of a project share one base name: the listing text (".alf" by default), the project
// file beside it, and the analysed program with its own extension. The rules act on the file
// name only, never on its folders.
#include <string>

namespace zorbix {

// The name the save dialog offers: the input file's title up to its last "." and ".alf".
std::string DefaultTextFileName(const std::string& inputTitle);
// The project file of a text file: the name without its last three characters and "opj" (prog.alf
// goes with prog.opj); a name of three characters or fewer gets ".opj".
std::string ProjectPathFor(const std::string& textPath);
// The listing text of a project file: its name without the last three characters and "alf".
std::string ProjectListingPath(const std::string& projectPath);
// The program of a project file: its name without the last three characters and the extension
// the project keeps. A program without an extension has the name without its last ".opj".
std::string ProjectSourcePath(const std::string& projectPath, const std::string& extension);

} // namespace zorbix
