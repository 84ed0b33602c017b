// zorbix: the interactive disassembler's program window; with --print-to-pdf, printing without
// one.
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "base/standard_descriptors.h"
#include "base/temporary_files.h"
#include "gui/print_to_pdf.h"
#include "gui/zorbix_app.h"

namespace {

int PrintWithoutWindow(int argc, char** argv) {
    const std::optional<zorbix::PrintToPdfRequest> request =
        zorbix::ParsePrintToPdf(std::vector<std::string>(argv + 1, argv + argc));
    if (!request) {
        std::fputs(zorbix::PrintToPdfUsage, stderr);
        return 2;
    }
    // No window is shown: without a display the offscreen platform serves.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    zorbix::PrintToPdfRequest print = *request;
    print.WalkPlan = zorbix::WalkPlanFromEnvironment();
    return zorbix::PrintToPdf(print);
}

} // namespace

int main(int argc, char** argv) {
    // Before any file is opened: none may take the place of a closed stdout or stderr.
    if (!zorbix::OpenClosedStandardDescriptors()) return 1;
    zorbix::RemoveTemporaryFilesOnEndingSignals();
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == zorbix::PrintToPdfOption) return PrintWithoutWindow(argc, argv);
    zorbix::zorbixApp app(argc, argv, zorbix::WalkPlanFromEnvironment());
    const QStringList args = zorbix::zorbixApp::arguments();
    return app.Run(args.size() > 1 ? QFile::encodeName(args[1]).toStdString() : std::string());
}
