#pragma once
// The modeless lists of imported functions, exported functions, string data and resources: "Close" and the
// help text above the entries in the order the core gave them. A double-click reports the row;
// closing, by the button, Escape or the close box, is reported once.
#include <functional>

#include "base/host.h"
#include "gui/dialog_parts.h"

class QListWidget;

namespace zorbix {

class ReferenceListDialog : public ModelessDialog {
  public:
    ReferenceListDialog(QWidget* parent, const ListWindowData& data);

    QListWidget* List() const { return List_; }

    std::function<void(int row)> OnDoubleClicked;

  private:
    QListWidget* List_;
};

// The four windows by the names of their roles.
class ImportDialog final : public ReferenceListDialog {
  public:
    using ReferenceListDialog::ReferenceListDialog;
};
class ExportDialog final : public ReferenceListDialog {
  public:
    using ReferenceListDialog::ReferenceListDialog;
};
class DataDialog final : public ReferenceListDialog {
  public:
    using ReferenceListDialog::ReferenceListDialog;
};
class ResourceListDialog final : public ReferenceListDialog {
  public:
    using ReferenceListDialog::ReferenceListDialog;
};

} // namespace zorbix
