#pragma once
// Show Dialog's window: a program's dialog drawn from the core's layout, each predefined control
// as the matching Qt widget, disabled, other classes as a framed box with their class name.
// Pointing shows the control's id and class; a double-click reports the control (or none).
#include <QFont>
#include <cstddef>
#include <functional>
#include <optional>

#include "base/host.h"
#include "gui/dialog_parts.h"

namespace zorbix {

// The font a dialog template names, the faces of the system's dialogs (16-bit Helv too) taken by a
// sans face of the same widths; its pixel size as at 96 dots an inch.
QFont DialogTemplateFont(const DialogFont& font);
// Its base units: the average width of the 52 letters, rounded, and the character height.
DialogBaseUnits MeasureDialogTemplateFont(const DialogFont& font);

class DrawnDialog final : public ModelessDialog {
  public:
    DrawnDialog(QWidget* parent, DialogDrawing drawing);

    // The client area the controls lie in, and the widget of each control by its index.
    QWidget* Client() const { return Client_; }
    QWidget* ControlWidget(std::size_t index) const;

    std::function<void(std::optional<std::size_t> control)> OnDoubleClicked;

  private:
    class Canvas;
    DialogDrawing Drawing_;
    QWidget* Client_;
};

} // namespace zorbix
