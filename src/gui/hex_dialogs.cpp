/*
 * Two modeless list windows over the hex rows the core supplies, one for code and one for data.
 * The shared base makes the list and the Close button, and its Show() replaces the rows; each
 * derived constructor then adds its own button row to the layout. Double-clicks and paging buttons
 * are passed to the command functions with the shared context, and the windows work out no new
 * content themselves. Closing tells the core and then deletes the window.
 */
#include "gui/hex_dialogs.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "commands/hex_commands.h"
#include "gui/dialog_parts.h"

namespace zorbix {

namespace {

// Columns line up only in a fixed-pitch face; the hint leads Qt to another typewriter face where
// Courier New is not installed.
QFont HexFont() {
    QFont font(QStringLiteral("Courier New"), 8);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

} // namespace

// Close_ is made and connected here but not placed: the derived constructor must add it to the
// layout.
HexListDialog::HexListDialog(QWidget* parent, CommandContext& context, HexWindow which, const char* heading)
    : QDialog(parent), Context_(context), Layout_(new QVBoxLayout(this)), Which_(which), List_(new QListWidget),
      Close_(new QPushButton("Close")) {
    setWindowTitle("Hex Display");
    // Must come before the sizes below, as RowRoom and the line height are measured with the
    // dialog's font.
    setFont(HexFont());
    setModal(false);
    List_->setUniformItemSizes(true);
    List_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for a whole row beside the scroll bar; the longer rows of 64-bit listings widen it.
    List_->setMinimumWidth(RowRoom(50));
    List_->setMinimumHeight(QFontMetrics(font()).lineSpacing() * 24);
    Layout_->addWidget(new QLabel(heading));
    Layout_->addWidget(List_, 1);
    connect(Close_, &QPushButton::clicked, this, &QDialog::reject);
}

// In a fixed-pitch font the zeros stand for any text of that length; the 24 pixels are for what
// lies beside it.
int HexListDialog::RowRoom(std::size_t characters) const {
    return QFontMetrics(font()).horizontalAdvance(QString(static_cast<qsizetype>(characters), '0')) + 24;
}

void HexListDialog::Show(const HexWindowContent& content) {
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(content.Rows.size()));
    std::size_t longest = 0;
    for (const std::string& row : content.Rows) {
        rows.append(QString::fromLatin1(row.data(), static_cast<qsizetype>(row.size())));
        longest = std::max(longest, row.size());
    }
    // The width only grows: after a long row the list keeps its room, so paging to shorter rows
    // does not make it jump.
    if (RowRoom(longest) > List_->minimumWidth()) List_->setMinimumWidth(RowRoom(longest));
    // Holds back painting while the list is emptied and refilled, which would otherwise flicker.
    List_->setUpdatesEnabled(false);
    List_->clear();
    List_->addItems(rows);
    List_->setUpdatesEnabled(true);
}

// The window is closed first, then the core is told. Deletion waits for the event loop, because
// this may run inside the Close button's own clicked signal. The dialog must therefore be created
// with new, and pointers to it are not to be kept after closing.
void HexListDialog::done(int result) {
    QDialog::done(result);
    HexWindowClosed(Context_, Which_);
    deleteLater();
}

HexDialog::HexDialog(QWidget* parent, CommandContext& context)
    : HexListDialog(parent, context, HexWindow::Code, "Hex Display of Current Screen Code Data") {
    connect(List(), &QListWidget::itemDoubleClicked, this, [this] { HexCodeDoubleClicked(Context_); });
    EnterActsAsDoubleClick(List(), [this](int) { HexCodeDoubleClicked(Context_); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton());
    Layout_->addLayout(buttons);
}

DatahDialog::DatahDialog(QWidget* parent, CommandContext& context)
    : HexListDialog(parent, context, HexWindow::Data, "Hex Display of Data Object") {
    // This is the order on screen; Buttons_ is indexed by the enum's value, so the two need not
    // agree.
    const std::pair<HexButton, const char*> texts[] = {
        {HexButton::PageBack, "< Page"},
        {HexButton::PageForward, "Page >"},
        {HexButton::SegmentBack, "< Segment"},
        {HexButton::SegmentForward, "Segment >"},
    };
    auto* buttons = new QHBoxLayout;
    for (const auto& [which, text] : texts) {
        auto* button = new QPushButton(text);
        // Disabled until Show() brings content that says which moves are possible.
        button->setEnabled(false);
        // Keeps Return from pressing a paging button as the dialog's default.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, which] { HexDataButtonPressed(Context_, which); });
        buttons->addWidget(button);
        Buttons_[static_cast<int>(which)] = button;
    }
    buttons->addStretch();
    buttons->addWidget(CloseButton());
    Layout_->addLayout(buttons);
}

// The base fills the list; the caption and the four buttons then follow the same content, so they
// match the rows shown.
void DatahDialog::Show(const HexWindowContent& content) {
    HexListDialog::Show(content);
    setWindowTitle(QString::fromLatin1(content.Caption.c_str()));
    Button(HexButton::PageBack)->setEnabled(content.PageBack);
    Button(HexButton::PageForward)->setEnabled(content.PageForward);
    Button(HexButton::SegmentBack)->setEnabled(content.SegmentBack);
    Button(HexButton::SegmentForward)->setEnabled(content.SegmentForward);
}

} // namespace zorbix
