#pragma once
// The main window: menus, toolbar and accelerators built from the command table, the status
// bar, and the listing view as its client. Every trigger goes through the core's RunCommand; an
// idle pass asks the enablers whenever the event loop is about to wait.
#include <QMainWindow>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "commands/command_context.h"
#include "commands/command_ids.h"

class QAction;
class QKeyEvent;
class QLabel;
class QToolBar;

namespace zorbix {

class StatusLabel;
class zorbixWindow;

class SDIDecFrame : public QMainWindow {
  public:
    explicit SDIDecFrame(CommandContext& context);

    zorbixWindow* View() const { return View_; }
    zorbix::StatusLabel* StatusLabel() const { return Status_; }
    QToolBar* ToolBar() const { return ToolBar_; }
    // The action of a command; null for none.
    QAction* Action(CommandId id) const;
    // The command of an action; none for an action of no command.
    std::optional<CommandId> CommandOf(const QAction* action) const;
    // F1, Shift+F1 and Escape for the help, before anything else sees them: true when consumed.
    bool HelpKey(const QKeyEvent& key);

    void Trigger(CommandId id);
    // A request of a modeless window, run as a command runs: not inside another, actions off.
    void RunEvent(const std::function<void(CommandContext&)>& event);
    CommandContext& Context() const { return Context_; }
    // Loads the file named on the command line, as the Open command would.
    void OpenAtStart(const std::string& path);
    // Sets every action's enabled state from its enabler; all off while a command runs.
    void RefreshEnablers();
    // Asks the window manager to size the frame in steps of one row, so the view shows whole
    // rows; the frame is never resized from a paint.
    void FitHeightToRows();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void ArmIdlePass();
    void DisableActions();

    CommandContext& Context_;
    zorbixWindow* View_;
    zorbix::StatusLabel* Status_ = nullptr;
    QToolBar* ToolBar_ = nullptr;
    std::map<CommandId, QAction*> Actions_;
    bool IdlePassArmed_ = false;
    bool IdlePassJustRan_ = false;
};

} // namespace zorbix
