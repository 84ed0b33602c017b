#pragma once
// The help window: one topic of the help file at a time, with Contents, Back, Forward and
// "How to Use Help". It asks the core for every page and hands every link to it.
#include <QTextBrowser>
#include <QWidget>
#include <string_view>

#include "commands/command_context.h"

class QPushButton;

namespace zorbix {

class HelpWindow : public QWidget {
  public:
    HelpWindow(QWidget* parent, CommandContext& context);

    // Shows the topic with this key (the core has made sure it exists).
    void ShowTopic(std::string_view key);

    QTextBrowser* Browser() const { return Browser_; }
    QPushButton* ContentsButton() const { return Contents_; }
    QPushButton* BackButton() const { return Back_; }
    QPushButton* ForwardButton() const { return Forward_; }
    QPushButton* HelpOnHelpButton() const { return HelpOnHelp_; }

  protected:
    // Escape closes the window (once context help mode, which Escape ends first, is off).
    void keyPressEvent(QKeyEvent* event) override;

  private:
    CommandContext& Context_;
    QTextBrowser* Browser_;
    QPushButton* Contents_;
    QPushButton* Back_;
    QPushButton* Forward_;
    QPushButton* HelpOnHelp_;
};

} // namespace zorbix
