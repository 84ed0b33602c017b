#include "output/project_names.h"

namespace zorbix {

namespace {

// The path without the last three characters of its file name, or with a "." added to a file
// name that has no more.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    return nameLength > 3 ? path.substr(0, path.size() - 3) : path + ".";
}

} // namespace

std::string DefaultTextFileName(const std::string& inputTitle) {
    // Up to the last dot, where the program's extension begins: the project saved beside the
    // listing must find the program again under the listing's base name.
    return inputTitle.substr(0, inputTitle.rfind('.')) + ".alf";
}

std::string ProjectPathFor(const std::string& textPath) { return BaseName(textPath) + "opj"; }

std::string ProjectListingPath(const std::string& projectPath) { return BaseName(projectPath) + "alf"; }

std::string ProjectSourcePath(const std::string& projectPath, const std::string& extension) {
    std::string base = BaseName(projectPath);
    // prog.opj of a program without an extension names prog, not "prog.": the trailing dot that
    // other systems drop from a name is a character of it here.
    if (extension.empty() && base.size() > 1 && base.back() == '.' && base[base.size() - 2] != '/') base.pop_back();
    return base + extension;
}

} // namespace zorbix
