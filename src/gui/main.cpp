// zorbix: the interactive disassembler's program window.
#include <QFile>

#include "gui/zorbix_app.h"
#include "listing/working_file_registry.h"

int main(int argc, char** argv) {
    zorbix::RemoveWorkingFilesOnSignals();
    zorbix::zorbixApp app(argc, argv);
    const QStringList args = zorbix::zorbixApp::arguments();
    return app.Run(args.size() > 1 ? QFile::encodeName(args[1]).toStdString() : std::string());
}
