/*
 * Owns the program's state, host and main window, and sees each event before Qt delivers it. The
 * constructor loads the settings, builds the frame on the shared context and then starts the help;
 * the destructor takes these apart in reverse. For a key press, notify offers it first to the
 * help, then to the listing view, and then passes it to its receiver.
 */
#include "gui/zorbix_app.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <filesystem>

#include "app/settings.h"
#include "commands/context_help.h"
#include "commands/dialog_commands.h"
#include "commands/help_commands.h"
#include "commands/hex_commands.h"
#include "commands/search_commands.h"
#include "commands/shell_texts.h"
#include "gui/hex_dialogs.h"
#include "gui/sdi_dec_frame.h"
#include "gui/zorbix_window.h"
#include "view/key_routing.h"
#include "zorbix.xpm"

namespace zorbix {

// Context_ holds a reference into State_, so State_ has to be declared before it in the class.
zorbixApp::zorbixApp(int& argc, char** argv, const FlatWalkPlan& walkPlan)
    : QApplication(argc, argv), State_(std::make_unique<DisassemblyState>()), Context_{*State_, Host_} {
    Context_.WalkPlan = walkPlan;
    setApplicationName(ApplicationName);
    setWindowIcon(QIcon(QPixmap(zorbix_xpm)));
    IniFile ini;
    ini.Load(SettingsFilePath());
    // Read before the frame is built, so the frame and its view start from the stored settings.
    ReadStartupSettings(State_->Settings, ini);
    Frame_ = std::make_unique<SDIDecFrame>(Context_);
    Host_.Attach(Frame_.get());
    // Deferred to the event loop, because closeEvent refuses while the command that asked for the
    // close is still running.
    Context_.CloseMainWindow = [this] { QTimer::singleShot(0, Frame_.get(), &QWidget::close); };
    AddSearchWindowClosers(Context_);
    AddDialogWindowCloser(Context_);
    AddHexDisplayClosers(Context_);
    std::error_code ec;
    // With the error code the call does not throw; a failure gives an empty path.
    StartHelp(State_->Help, std::filesystem::current_path(ec).string(),
              QFile::encodeName(applicationDirPath()).toStdString());
}

zorbixApp::~zorbixApp() {
    // The host lets go of the frame before it is destroyed, and the frame goes before the state
    // its context refers to.
    Host_.Attach(nullptr);
    Frame_.reset();
    ReleaseAll(*State_);
}

int zorbixApp::Run(const std::string& startFile) {
    Frame_->show();
    // The file opens once the event loop runs; startFile is copied into the callback.
    if (!startFile.empty()) QTimer::singleShot(0, Frame_.get(), [this, startFile] { Frame_->OpenAtStart(startFile); });
    return exec();
}

namespace {

// What kind of widget a key press goes to, as the core's key routing asks.
KeyFocus FocusKind(const QWidget* focus, const SDIDecFrame& frame) {
    // Tested first, because the view also lies inside the main frame and would otherwise count as
    // MainFrame.
    if (focus == frame.View() || frame.View()->isAncestorOf(focus)) return KeyFocus::ListingView;
    const QWidget* window = focus->window();
    if (window == &frame) return KeyFocus::MainFrame;
    // Comes before the widget types, so a list or button in a hex dialog still counts as
    // HexDisplay.
    if (dynamic_cast<const HexListDialog*>(window)) return KeyFocus::HexDisplay;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
        qobject_cast<const QComboBox*>(focus))
        return KeyFocus::TextField;
    if (qobject_cast<const QAbstractItemView*>(focus)) return KeyFocus::List;
    if (qobject_cast<const QAbstractButton*>(focus)) return KeyFocus::Button;
    return KeyFocus::OtherWindow;
}

} // namespace

bool zorbixApp::notify(QObject* receiver, QEvent* event) {
    // Frame_ is null while the constructor and destructor run, and events can arrive then.
    if (Frame_ && receiver->isWidgetType() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!activeModalWidget() && Frame_->HelpKey(*key)) return true;
        // The view's handling does not consume the press; it still reaches its receiver below.
        if (ViewTakesKey(FocusKind(static_cast<QWidget*>(receiver), *Frame_), activeModalWidget() != nullptr,
                         activePopupWidget() != nullptr))
            Frame_->View()->HandleKey(*key);
    }
    if (Frame_ && receiver->isWidgetType() && !activeModalWidget()) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            HandleHelpInput(Context_, HelpInput::RightButton); // ends context help; the click goes on
        }
    }
    return QApplication::notify(receiver, event);
}

} // namespace zorbix
