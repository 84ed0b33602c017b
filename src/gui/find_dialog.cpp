/*
 * Builds the modeless Find dialog and reports what the user asks for; the search itself is left to
 * the OnFindNext handler. The button and F3 both end in the button's click, which passes on a
 * fresh copy of the fields from Data(). Cancel goes through reject, so the base class reports the
 * closing.
 */
#include "gui/find_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "view/navigation_state.h"

namespace zorbix {

FindDialog::FindDialog(QWidget* parent, const FindDialogData& data)
    : ModelessDialog(parent), Text_(new QLineEdit), MatchCase_(new QCheckBox("Match &case")),
      Up_(new QRadioButton("&Up")), Down_(new QRadioButton("&Down")), FindNext_(new QPushButton("&Find Next")) {
    setWindowTitle("Find");
    // The limit comes before the text, so a longer initial text is cut to it as well.
    Text_->setMaxLength(static_cast<int>(MaxFindTextLength));
    Text_->setText(QString::fromLatin1(data.Text.c_str()));
    Text_->setMinimumWidth(Text_->fontMetrics().horizontalAdvance(QString(30, 'x')));
    MatchCase_->setChecked(data.MatchCase);
    (data.Down ? Down_ : Up_)->setChecked(true);

    // Sharing this box as parent makes the two radio buttons exclude each other.
    auto* direction = new QGroupBox("Direction");
    auto* directions = new QHBoxLayout(direction);
    directions->addWidget(Up_);
    directions->addWidget(Down_);

    auto* textRow = new QHBoxLayout;
    auto* label = new QLabel("Fi&nd what:");
    label->setBuddy(Text_);
    textRow->addWidget(label);
    textRow->addWidget(Text_);
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addWidget(MatchCase_, 0, Qt::AlignBottom);
    optionsRow->addWidget(direction);
    auto* fields = new QVBoxLayout;
    fields->addLayout(textRow);
    fields->addLayout(optionsRow);

    auto* cancel = new QPushButton("Cancel");
    FindNext_->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNext_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    const auto enableFindNext = [this] { FindNext_->setEnabled(!Text_->text().isEmpty()); };
    // Run once by hand, since textChanged is connected after the initial text was set. With an
    // empty text Find Next stays disabled.
    enableFindNext();
    connect(Text_, &QLineEdit::textChanged, this, enableFindNext);
    connect(FindNext_, &QPushButton::clicked, this, [this] {
        if (OnFindNext) OnFindNext(Data());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The fields top to bottom, then the buttons, as they stand; the two directions are one stop,
    // the arrows choose between them.
    setTabOrder(Text_, MatchCase_);
    setTabOrder(MatchCase_, Up_);
    setTabOrder(Up_, Down_);
    setTabOrder(Down_, FindNext_);
    setTabOrder(FindNext_, cancel);
    // F3 finds the next match from here as from the listing, with the text as it stands.
    auto* again = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(again, &QShortcut::activated, FindNext_, [this] {
        // Goes through the button, so F3 does nothing while there is no text to find.
        if (FindNext_->isEnabled()) FindNext_->click();
    });
    // The old text, selected: typing replaces it.
    Text_->selectAll();
    Text_->setFocus();
}

// Reads the widgets at the moment of the call. The text is handed over as Latin-1, so characters
// outside that set do not survive.
FindDialogData FindDialog::Data() const {
    return {Text_->text().toLatin1().toStdString(), MatchCase_->isChecked(), Down_->isChecked()};
}

} // namespace zorbix
