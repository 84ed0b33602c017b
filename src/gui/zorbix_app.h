#pragma once
// The application object: holds the one state record for the whole run, the Qt host and the main
// frame, and passes every key press to the view's key handling before the normal processing.
#include <QApplication>
#include <memory>

#include "app/state.h"
#include "commands/command_context.h"
#include "gui/qt_host.h"

namespace zorbix {

class SDIDecFrame;

class zorbixApp : public QApplication {
  public:
    // Loads walk flat code on the cores as walkPlan says.
    zorbixApp(int& argc, char** argv, const FlatWalkPlan& walkPlan = {});
    ~zorbixApp() override;

    // Shows the frame, opens startFile (if not empty) once it shows, runs the event loop.
    int Run(const std::string& startFile);

    bool notify(QObject* receiver, QEvent* event) override;

    SDIDecFrame* Frame() const { return Frame_.get(); }
    DisassemblyState& State() { return *State_; }

  private:
    std::unique_ptr<DisassemblyState> State_;
    QtHost Host_;
    CommandContext Context_;
    std::unique_ptr<SDIDecFrame> Frame_;
};

} // namespace zorbix
