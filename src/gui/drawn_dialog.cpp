/*
 * Shows a dialog's drawing as a window of real but inert Qt widgets. The constructor turns each
 * drawn control into a widget on a fixed-size canvas, disabled and transparent to the mouse.
 * Pointer events therefore land on the canvas, which finds the control by asking ControlAt about
 * the same drawing, so the widgets must sit exactly at the drawing's coordinates. The font
 * functions turn a template's font into a pixel-sized Qt font and measure its base units from that
 * same font.
 */
#include "gui/drawn_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "view/dialog_layout.h"

namespace zorbix {

namespace {

// The length goes along, so the conversion does not look for a terminating null.
QString Text(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A static shows "&" as the mark of its mnemonic, "&&" as one "&".
QString WithoutMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and takes the next character as it is: "&File" gives "File", "A&&B" gives
        // "A&B". A lone "&" at the very end has nothing to mark and stays.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The widget comes back without a parent or a place; the constructor gives it both. Lists, combo
// boxes and scroll bars start empty, as no content is passed to them.
QWidget* MakeWidget(const DrawnControl& c) {
    const QString text = Text(c.Text);
    switch (c.Kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text);
        button->setDefault(c.Default);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text);
    case ControlKind::RadioButton:
        return new QRadioButton(text);
    case ControlKind::GroupBox: {
        // The frame's top line runs through the middle of the title, as the system draws it.
        auto* box = new QGroupBox(text);
        box->setStyleSheet("QGroupBox { border: 1px solid palette(mid); margin-top: 0.5em; }"
                           "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }");
        return box;
    }
    case ControlKind::Edit:
        if (c.Multiline) return new QPlainTextEdit(text);
        return new QLineEdit(text);
    case ControlKind::Static: {
        // A label without a buddy would show its ampersands literally, so the marks are taken out
        // first.
        auto* label = new QLabel(WithoutMnemonic(text));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (c.Picture) {
            label->setFrameShape(QFrame::Box);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
        }
        return label;
    }
    case ControlKind::ListBox:
        return new QListWidget;
    case ControlKind::ComboBox:
        return new QComboBox;
    case ControlKind::ScrollBar:
        return new QScrollBar(c.Vertical ? Qt::Vertical : Qt::Horizontal);
    case ControlKind::Custom:
        break;
    }
    // Custom controls leave the switch by its break and end here, as a framed box with their text
    // in the middle.
    auto* box = new QLabel(text);
    box->setFrameShape(QFrame::Box);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

} // namespace

// The client area: it paints nothing of its own and takes every pointer event, for the controls
// above it take none.
class DrawnDialog::Canvas final : public QWidget {
  public:
    Canvas(DrawnDialog* owner) : Owner_(owner) {}

  protected:
    // Tips are answered here because the widgets let the pointer through. The event's position is
    // in canvas coordinates, which are the drawing's own, so it goes to ControlAt unchanged.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const auto at = ControlAt(Owner_->Drawing_, help->pos().x(), help->pos().y());
            if (at)
                QToolTip::showText(help->globalPos(), QString::fromLatin1(Owner_->Drawing_.Controls[*at].Hint), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        // Off every control ControlAt gives an empty optional, which is passed on, so the handler
        // must expect one.
        if (Owner_->OnDoubleClicked) Owner_->OnDoubleClicked(ControlAt(Owner_->Drawing_, p.x(), p.y()));
    }

  private:
    DrawnDialog* Owner_;
};

// A face in the list, compared whole and without regard to case, is replaced; another name goes to
// Qt as it is, with the sans hint for when it is not installed.
QFont DialogTemplateFont(const DialogFont& font) {
    static const char16_t* const SystemFaces[] = {
        u"MS Sans Serif", u"MS Shell Dlg", u"MS Shell Dlg 2", u"Microsoft Sans Serif",
        u"Tahoma",        u"Segoe UI",     u"System",         u"Helv"};
    QString family = Text(font.Name);
    for (const char16_t* face : SystemFaces)
        if (family.compare(QString::fromUtf16(face), Qt::CaseInsensitive) == 0) family = "Liberation Sans";
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    // Points to pixels at 96 dots an inch, rounded to nearest by the added half of 72: 8 points
    // give 804 / 72 = 11, 10 points give 996 / 72 = 13. Qt takes no pixel size below 1, hence the
    // lower bound.
    f.setPixelSize(std::max(1, (font.PointSize * 96 + 36) / 72));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.Weight, 100, 900)));
    f.setItalic(font.Italic);
    return f;
}

DialogBaseUnits MeasureDialogTemplateFont(const DialogFont& font) {
    const QFontMetrics metrics(DialogTemplateFont(font));
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing the width of 52 letters by 26 gives twice the average; adding 1 and halving rounds
    // it. A width of 338 gives 13, then 14 / 2 = 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

DrawnDialog::DrawnDialog(QWidget* parent, DialogDrawing drawing)
    : ModelessDialog(parent), Drawing_(std::move(drawing)), Client_(new Canvas(this)) {
    setWindowTitle(Drawing_.Caption.empty() ? QString::fromLatin1(Drawing_.Title) : Text(Drawing_.Caption));
    Client_->setFixedSize(std::max(Drawing_.Width, 1), std::max(Drawing_.Height, 1));
    // Set on the canvas before the controls are made, so they inherit the template's font from
    // their parent.
    Client_->setFont(DialogTemplateFont(Drawing_.Font));
    Client_->setMouseTracking(true);
    for (std::size_t i = 0; i < Drawing_.Controls.size(); ++i) {
        const DrawnControl& c = Drawing_.Controls[i];
        QWidget* w = MakeWidget(c);
        w->setParent(Client_);
        w->setObjectName(QString("control-%1").arg(c.Id));
        // The index is kept on the widget because lower() below changes the order of the canvas's
        // children, so a child's place in that list does not tell which control it is.
        w->setProperty("controlIndex", static_cast<qulonglong>(i));
        w->setGeometry(c.X, c.Y, c.Width, c.Height);
        w->setEnabled(false);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setFocusPolicy(Qt::NoFocus);
    }
    // Group boxes below the controls they frame.
    for (std::size_t i = 0; i < Drawing_.Controls.size(); ++i)
        if (Drawing_.Controls[i].Kind == ControlKind::GroupBox) ControlWidget(i)->lower();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Client_);
    // Ties the dialog to the size of the canvas, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Searches by the stored index, so it works only after the constructor's first loop has set it. An
// index with no control gives null.
QWidget* DrawnDialog::ControlWidget(std::size_t index) const {
    for (QObject* child : Client_->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        const QVariant at = w ? w->property("controlIndex") : QVariant();
        if (at.isValid() && at.toULongLong() == index) return w;
    }
    return nullptr;
}

} // namespace zorbix
