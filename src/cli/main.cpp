// zorbix-dasm: writes the listing of one file, as the interactive program would build it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/analyse_file.h"
#include "app/raw_start.h"
#include "app/stderr_host.h"
#include "app/version.h"
#include "base/standard_descriptors.h"
#include "base/temporary_files.h"
#include "cli/listing_destination.h"
#include "cli/options.h"
#include "output/save_listing.h"

namespace {

// Writes text to stdout: 0, or 1 after saying why stdout did not take all of it.
int PrintToStdout(zorbix::StderrHost& host, std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    host.Say(std::string("stdout: ") + std::strerror(errno != 0 ? errno : EIO));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Before any file is opened: none may take the place of a closed stdout.
    if (!zorbix::OpenClosedStandardDescriptors()) return 1;
    zorbix::StderrHost host("zorbix-dasm");
    std::string problem;
    const std::optional<zorbix::Options> options = zorbix::ParseArguments(argc, argv, problem);
    if (!options) {
        if (!problem.empty()) host.Say(problem);
        std::fputs(zorbix::UsageText, stderr);
        return 2;
    }
    if (options->Help) return PrintToStdout(host, zorbix::UsageText);
    if (options->Version)
        return PrintToStdout(host, "zorbix-dasm (" ZORBIX_PRODUCT_NAME ") " ZORBIX_VERSION "\n" ZORBIX_COPYRIGHT "\n");
    // A reader that goes away ends the tool by SIGPIPE, quietly, as it ends any filter (unless
    // the tool was started with SIGPIPE ignored: the failed write is then told as any other).
    zorbix::RemoveTemporaryFilesOnEndingSignals();

    auto state = std::make_unique<zorbix::DisassemblyState>();
    zorbix::DisassemblyState& s = *state;
    if (std::string whyNot; !zorbix::OpenInputFile(s.Input, options->Input, &whyNot)) {
        host.SayFailure("Error", "Could Not Get File Handle", options->Input, whyNot);
        return 1;
    }
    // The working file goes in the temporary folder, a rename target's folder when there is one;
    // system module files are looked for in the current directory.
    std::error_code noCurrent;
    const std::filesystem::path current = std::filesystem::current_path(noCurrent);
    zorbix::LoadRequest request = zorbix::LoadFrom(noCurrent ? std::string() : current.string());
    request.WalkPlan = zorbix::WalkPlanFromEnvironment();
    request.CrossReferences = options->CrossReferences;
    const auto load = [&] {
        return zorbix::SettleRawStart(host, s.Input, options->Raw, s.Settings.RawBinary16BitChoice, request.Raw) &&
               zorbix::AnalyseFile(s, host, request);
    };
    int status = 1;
    if (options->Project) {
        // The save copies the working file: it goes where a listing to stdout goes.
        request.WorkingFileFolders = {zorbix::TemporaryFolder()};
        if (zorbix::PrepareSave(s, host, options->Output) &&
            zorbix::WorkingFolderTakesFiles(host, request.WorkingFileFolders[0]) && load() &&
            zorbix::SaveListing(s, host, options->Output))
            status = 0;
    } else if (const std::optional<zorbix::ListingDestination> destination =
                   PrepareListingDestination(s, host, options->Output)) {
        request.WorkingFileFolders = {destination->WorkingFileFolder};
        if (load() && WriteListing(s, host, *destination)) status = 0;
    }
    zorbix::ReleaseAll(s);
    return status;
}
