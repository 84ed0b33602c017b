#include "gui/zorbix_app.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>

#include "app/settings.h"
#include "commands/search_commands.h"
#include "commands/hex_commands.h"
#include "commands/shell_texts.h"
#include "gui/sdi_dec_frame.h"
#include "gui/zorbix_window.h"
#include "zorbix.xpm"

namespace zorbix {

zorbixApp::zorbixApp(int& argc, char** argv)
    : QApplication(argc, argv), State_(std::make_unique<DisassemblyState>()), Context_{*State_, Host_} {
    setApplicationName(ApplicationName);
    setWindowIcon(QIcon(QPixmap(zorbix_xpm)));
    IniFile ini;
    ini.Load(SettingsFilePath());
    ReadStartupSettings(State_->Settings, ini);
    Frame_ = std::make_unique<SDIDecFrame>(Context_);
    Host_.Attach(Frame_.get());
    Context_.CloseMainWindow = [this] { QTimer::singleShot(0, Frame_.get(), &QWidget::close); };
    AddSearchWindowClosers(Context_);
    AddHexDisplayClosers(Context_);
}

zorbixApp::~zorbixApp() {
    Host_.Attach(nullptr);
    Frame_.reset();
    ReleaseAll(*State_);
}

int zorbixApp::Run(const std::string& startFile) {
    Frame_->show();
    if (!startFile.empty())
        QTimer::singleShot(0, Frame_.get(), [this, startFile] { Frame_->OpenAtStart(startFile); });
    return exec();
}

bool zorbixApp::notify(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::KeyPress && receiver->isWidgetType() && Frame_ && !activeModalWidget() &&
        !activePopupWidget())
        Frame_->View()->HandleKey(static_cast<QKeyEvent*>(event)->key());
    return QApplication::notify(receiver, event);
}

} // namespace zorbix
