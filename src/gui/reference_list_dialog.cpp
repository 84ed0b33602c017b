/*
 * Builds the window once from the given data, then passes double-clicks and Enter in the list to
 * the OnDoubleClicked callback as a row number.
 */
#include "gui/reference_list_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace zorbix {

ReferenceListDialog::ReferenceListDialog(QWidget* parent, const ListWindowData& data)
    : ModelessDialog(parent), List_(new QListWidget) {
    setWindowTitle(QString::fromLatin1(data.Caption.c_str()));
    auto* close = new QPushButton("Close");
    // Otherwise Enter in the dialog could press Close instead of acting on the selected row.
    close->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(close);
    top->addWidget(new QLabel(QString::fromLatin1(data.HelpText.c_str())), 1);

    QStringList entries;
    entries.reserve(static_cast<qsizetype>(data.Entries.size()));
    // Entries keep their order, so row 0 is data.Entries[0].
    for (const std::string& e : data.Entries)
        entries.push_back(QString::fromLatin1(e.data(), static_cast<qsizetype>(e.size())));
    // Qt may then measure one item for all, which keeps long lists quick to lay out.
    List_->setUniformItemSizes(true);
    List_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    List_->addItems(entries);
    List_->setMinimumSize(360, 260);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(List_);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(List_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The callback is looked up at each event, so it may be set after construction; while
        // empty, the event does nothing.
        if (OnDoubleClicked) OnDoubleClicked(List_->row(item));
    });
    EnterActsAsDoubleClick(List_, [this](int row) {
        if (OnDoubleClicked) OnDoubleClicked(row);
    });
}

} // namespace zorbix
