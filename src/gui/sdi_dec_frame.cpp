/*
 * Builds the main window from the command tables and passes every trigger on to the command core.
 * Each command has one QAction in Actions_, which the menus, the toolbar and the shortcuts share,
 * so enabling or disabling it there changes all of them together. Trigger and RunEvent turn all
 * actions off, run the work and then ask the enablers again; Context_.Busy keeps a second request
 * from starting inside the first. Between events a zero timer, armed when the event loop is about
 * to wait, runs the deferred work and refreshes the actions.
 */
#include "gui/sdi_dec_frame.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "commands/command_layout.h"
#include "commands/command_table.h"
#include "commands/context_help.h"
#include "commands/file_commands.h"
#include "commands/help_commands.h"
#include "commands/shell_texts.h"
#include "gui/status_label.h"
#include "gui/toolbar_images.h"
#include "gui/zorbix_window.h"

namespace zorbix {

namespace {

constexpr int SpacerWidth = 6;
constexpr int GadgetPointSize = 10;

// "&Text\tKey" for a menu text whose key name follows a tab or a 0x08.
QString ActionText(const char* menuText) {
    QString text = QString::fromLatin1(menuText);
    text.replace(QChar(0x08), QChar('\t'));
    return text;
}

// The table's own key wins; otherwise the key is read from the menu text. In "&Open\tCtrl+O" the
// tab is at index 5, so the sequence is made from "Ctrl+O". A text without a tab gives an empty
// sequence, which SetKeys leaves out.
QKeySequence ActionKey(const Command& c) {
    if (*c.Key) return QKeySequence(QString::fromLatin1(c.Key));
    const QString text = ActionText(c.MenuText);
    const qsizetype tab = text.indexOf('\t');
    return tab < 0 ? QKeySequence() : QKeySequence(text.mid(tab + 1));
}

// The table's key first (the menu shows the first), then the desktop's; a key shown only goes
// into the text.
void SetKeys(QAction& action, const Command& c) {
    QList<QKeySequence> keys;
    if (const QKeySequence own = ActionKey(c); !own.isEmpty()) keys << own;
    for (const DesktopKey& k : DesktopKeys()) {
        if (k.Id != c.Id) continue;
        if (!k.ShownOnly)
            keys << QKeySequence(QString::fromLatin1(k.Key));
        else if (!action.text().contains('\t'))
            action.setText(action.text() + '\t' + QString::fromLatin1(k.Key));
    }
    action.setShortcuts(keys);
}

} // namespace

SDIDecFrame::SDIDecFrame(CommandContext& context) : Context_(context), View_(new zorbixWindow(context)) {
    setWindowTitle(QString::asprintf(FrameCaptionFormat, ProgramVersionText));
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(light);
    setCentralWidget(View_);
    // The actions come first, because the menus and the toolbar look them up in Actions_.
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    View_->ShowStatus = [this](const QString& text, int tailLength) { Status_->Show(text, tailLength); };
    // A toolbar or menu hint goes as soon as the listing moves or a command runs.
    View_->Moved = [this] { statusBar()->clearMessage(); };
    View_->RunFrameCommand = [this](CommandId id) { Trigger(id); };
    View_->FrameAction = [this](CommandId id) { return Action(id); };
    move(100, 100);
    resize(600, 400);
    RefreshEnablers();
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &SDIDecFrame::ArmIdlePass);
}

QAction* SDIDecFrame::Action(CommandId id) const {
    auto it = Actions_.find(id);
    return it == Actions_.end() ? nullptr : it->second;
}

// Searches by value, as the map is keyed by id. A null action matches nothing, so HelpKey may pass
// a menu's activeAction unchecked.
std::optional<CommandId> SDIDecFrame::CommandOf(const QAction* action) const {
    for (const auto& [id, a] : Actions_)
        if (a == action) return id;
    return std::nullopt;
}

bool SDIDecFrame::HelpKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Escape) return HandleHelpInput(Context_, HelpInput::Escape);
    if (key.key() != Qt::Key_F1) return false;
    // A held F1 is consumed but opens the help only once.
    if (key.isAutoRepeat()) return true;
    if (key.modifiers() & Qt::ShiftModifier) return HandleHelpInput(Context_, HelpInput::ShiftF1);
    // F1 on a highlighted menu item: that item's topic, the menus closed.
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    const std::optional<CommandId> item = menu ? CommandOf(menu->activeAction()) : std::nullopt;
    if (!item) return HandleHelpInput(Context_, HelpInput::F1);
    // Submenus are popups of their own, so closing repeats until none is left. The item was looked
    // up before this, while its menu was still the active popup.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    HelpOnMenuItem(Context_, *item);
    return true;
}

void SDIDecFrame::BuildActions() {
    for (const Command& c : CommandTable()) {
        auto* action = new QAction(this);
        action->setText(*c.MenuText ? ActionText(c.MenuText) : QString::fromLatin1(c.Hint));
        action->setStatusTip(QString::fromLatin1(c.Hint));
        action->setToolTip(QString::fromLatin1(*c.Hint ? c.Hint : c.MenuText));
        // Must follow setText, because SetKeys reads the action's text and may append a key name
        // to it.
        SetKeys(*action, c);
        // Actions start disabled; the constructor's RefreshEnablers turns on those the state
        // allows.
        action->setEnabled(false);
        const CommandId id = c.Id;
        connect(action, &QAction::triggered, this, [this, id] { Trigger(id); });
        addAction(action); // shortcuts of actions without a menu item work too
        Actions_[id] = action;
    }
}

void SDIDecFrame::BuildMenus() {
    for (const MenuLayout& m : MenuBarLayout()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(m.Title));
        for (CommandId id : m.Items) {
            if (id == Separator)
                menu->addSeparator();
            else
                menu->addAction(Action(id));
        }
        menu->menuAction()->setStatusTip(QString::fromLatin1(m.Hint));
        // Asks the enablers as the menu opens, so its items are right without waiting for the idle
        // pass.
        connect(menu, &QMenu::aboutToShow, this, &SDIDecFrame::RefreshEnablers);
    }
}

void SDIDecFrame::BuildToolBar() {
    ToolBar_ = addToolBar(QString());
    ToolBar_->setMovable(false);
    ToolBar_->setFloatable(false);
    ToolBar_->setIconSize(QSize(16, 16));
    QFont gadgets = ToolBar_->font();
    gadgets.setPointSize(GadgetPointSize);
    ToolBar_->setFont(gadgets);
    for (CommandId id : ToolbarLayout()) {
        if (id == Separator) {
            auto* spacer = new QWidget(ToolBar_);
            spacer->setFixedWidth(SpacerWidth);
            ToolBar_->addWidget(spacer);
            continue;
        }
        // Every id in the toolbar layout except Separator needs an entry in the command table, as
        // the result is used without a null test.
        QAction* action = Action(id);
        action->setIcon(ToolbarImage(id));
        ToolBar_->addAction(action);
    }
}

void SDIDecFrame::BuildStatusBar() {
    QFont gadgets = statusBar()->font();
    gadgets.setPointSize(GadgetPointSize);
    statusBar()->setFont(gadgets);
    statusBar()->setSizeGripEnabled(true);
    Status_ = new zorbix::StatusLabel(StartStatusText);
    Status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Status_->setTextInteractionFlags(Qt::NoTextInteraction);
    statusBar()->addWidget(Status_, 1);
}

void SDIDecFrame::Trigger(CommandId id) {
    // The enabler is asked again here, because the action's own state dates from the last refresh
    // and callers such as RunFrameCommand bypass the action. A trigger during another command is
    // dropped, not queued.
    if (Context_.Busy || !CommandEnabled(Context_.State, id)) return;
    DisableActions(); // while the command runs
    statusBar()->clearMessage();
    RunCommand(Context_, id);
    // Cleared a second time for any hint put up while the command ran.
    statusBar()->clearMessage();
    RefreshEnablers();
}

void SDIDecFrame::OpenAtStart(const std::string& path) {
    RunEvent([&path](CommandContext& c) { OpenStartFile(c, path); });
}

// The same bracket as Trigger, but without an enabler test, since a request has no command id.
void SDIDecFrame::RunEvent(const std::function<void(CommandContext&)>& event) {
    if (Context_.Busy) return;
    DisableActions();
    statusBar()->clearMessage();
    RunRequest(Context_, event);
    statusBar()->clearMessage();
    RefreshEnablers();
}

void SDIDecFrame::DisableActions() {
    for (const auto& entry : Actions_)
        entry.second->setEnabled(false);
}

void SDIDecFrame::RefreshEnablers() {
    if (Context_.Busy) return DisableActions();
    for (const auto& [id, action] : Actions_)
        action->setEnabled(CommandEnabled(Context_.State, id));
}

void SDIDecFrame::ArmIdlePass() {
    // The pass itself ends in another wait: only a wait after other work arms it again.
    if (IdlePassJustRan_) {
        IdlePassJustRan_ = false;
        return;
    }
    if (IdlePassArmed_ || Context_.Busy) return;
    IdlePassArmed_ = true;
    // The zero timer runs the pass from the event loop, not from inside the dispatcher's signal.
    QTimer::singleShot(0, this, [this] {
        IdlePassArmed_ = false;
        // A command may have started between arming and firing.
        if (Context_.Busy) return;
        RefreshEnablers();
        RunIdleWork(Context_);
        RefreshEnablers(); // the deferred work may have changed what is enabled
        IdlePassJustRan_ = true;
    });
}

void SDIDecFrame::FitHeightToRows() {
    const int row = static_cast<int>(Context_.State.View.LineHeight);
    setSizeIncrement(0, row);
    // The base is everything but the rows. With a frame height of 400, a viewport of 316 and rows
    // of 14, the offered heights are 84 + 14n.
    setBaseSize(0, height() - View_->viewport()->height());
}

void SDIDecFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Measured at showing, because in the constructor the layout has not yet given the viewport
    // its height.
    FitHeightToRows();
}

void SDIDecFrame::closeEvent(QCloseEvent* event) {
    // While a command runs the close is refused outright and CanCloseProgram is not asked.
    if (Context_.Busy || !CanCloseProgram(Context_)) {
        event->ignore();
        return;
    }
    // Help closes only once nothing can refuse the close any more.
    CloseHelpAtExit(Context_);
    event->accept();
}

} // namespace zorbix
