/*
 * Collects the files an output must not overwrite, each paired with the refusal that RefusalText
 * turns into the end of an error message.
 */
#include "output/protected_files.h"

#include <cstdio>

#include "output/project_names.h"

namespace zorbix {

ProtectedFiles ProtectedFilesOf(const DisassemblyState& s) {
    ProtectedFiles files;
    if (s.Input.InputFile) files.AddDescriptor(::fileno(s.Input.InputFile.get()), Refusal::InputFile);
    files.AddPath(s.Input.InputPath, Refusal::InputFile);
    const std::string& working = s.Listing.WorkingFile.Path();
    // A project's working file is the listing the user opened, so it gets its own refusal, and the
    // project file beside it is guarded too, under the name derived from the listing: prog.alf
    // gives prog.opj.
    if (s.Listing.LoadedFromProject) {
        files.AddPath(working, Refusal::ProjectListing);
        if (!working.empty()) files.AddPath(ProjectPathFor(working), Refusal::ProjectFile);
    } else {
        files.AddPath(working, Refusal::WorkingFile);
    }
    return files;
}

const char* RefusalText(Refusal why) {
    switch (why) {
    case Refusal::InputFile:
        return "It Is the File Being Disassembled";
    case Refusal::WorkingFile:
        return "It Is the Working File of the Listing";
    case Refusal::ProjectListing:
        return "It Is the Listing of the Open Project";
    case Refusal::ProjectFile:
        return "It Is the Project File of the Open Project";
    case Refusal::None:
        break;
    }
    return "";
}

} // namespace zorbix
