#pragma once
// The two modeless hex displays: HexDialog shows the code at the view's top line, DatahDialog
// pages through the data object or segments. Both only show the rows the core built and forward
// their buttons, double-clicks and closing to it.
#include <QDialog>

#include "base/host.h"
#include "commands/command_context.h"
#include "view/hex_data_display.h"

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace zorbix {

// What both windows share: the caption, the text at the top, the fixed-pitch list and "Close".
class HexListDialog : public QDialog {
  public:
    QListWidget* List() const { return List_; }
    QPushButton* CloseButton() const { return Close_; }
    // Replaces the rows (and what the window adds: its caption and buttons).
    virtual void Show(const HexWindowContent& content);

    // Closed by "Close", Escape or the close box: the core marks the window closed, and it goes.
    void done(int result) override;

  protected:
    HexListDialog(QWidget* parent, CommandContext& context, HexWindow which, const char* heading);

    CommandContext& Context_;
    QVBoxLayout* Layout_;

  private:
    // The list's width for rows of that many characters beside its scroll bar.
    int RowRoom(std::size_t characters) const;

    HexWindow Which_;
    QListWidget* List_;
    QPushButton* Close_;
};

class HexDialog : public HexListDialog {
  public:
    HexDialog(QWidget* parent, CommandContext& context);
};

class DatahDialog : public HexListDialog {
  public:
    DatahDialog(QWidget* parent, CommandContext& context);

    // "< Page", "Page >", "< Segment", "Segment >".
    QPushButton* Button(HexButton which) const { return Buttons_[static_cast<int>(which)]; }
    void Show(const HexWindowContent& content) override;

  private:
    QPushButton* Buttons_[4] = {};
};

} // namespace zorbix
