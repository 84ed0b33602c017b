/*
 * Lays out the About box from the strings in AboutBoxData: the icon on the left, four lines of
 * text beside it and the OK button below. The widgets are created without a parent and pass to the
 * dialog when its grid takes them, so one left out of the grid would not be deleted with the
 * dialog.
 */
#include "gui/zorbix_about_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace zorbix {

namespace {

constexpr int IconSize = 32;

// Passes the length, so the text is not cut at an embedded zero byte.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

zorbixAboutDlg::zorbixAboutDlg(QWidget* parent, const AboutBoxData& data)
    : QDialog(parent), Icon_(new QLabel), Version_(new QLabel(Text(data.Version))),
      Copyright_(new QLabel(Text(data.Copyright))), Build_(new QLabel(Text(data.SpecialBuild))),
      Ok_(new QPushButton("OK")) {
    setWindowTitle(Text(data.Caption));
    setFont(QFont(QStringLiteral("Sans Serif"), 8));
    // Uses the application's icon, so that must be set before the dialog is built.
    Icon_->setPixmap(QApplication::windowIcon().pixmap(IconSize, IconSize));
    auto* title = new QLabel(Text(data.Title));
    for (QLabel* centred : {title, Version_, Copyright_})
        centred->setAlignment(Qt::AlignHCenter);
    Build_->setAlignment(Qt::AlignRight);
    Ok_->setDefault(true);
    connect(Ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Icon_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(title, 0, 1);
    grid->addWidget(Version_, 1, 1);
    grid->addWidget(Copyright_, 2, 1);
    grid->addWidget(Build_, 3, 1);
    auto* ok = new QHBoxLayout;
    ok->addStretch();
    ok->addWidget(Ok_);
    ok->addStretch();
    // Spans both columns, so the stretches centre the button across the whole box.
    grid->addLayout(ok, 4, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 240);
    grid->setSpacing(8);
}

} // namespace zorbix
