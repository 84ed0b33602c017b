#pragma once
// The modal "About Orlenix" box: the program's icon, its name, version, copyright and build line.
#include <QDialog>

#include "base/host.h"

class QLabel;
class QPushButton;

namespace zorbix {

class zorbixAboutDlg : public QDialog {
  public:
    zorbixAboutDlg(QWidget* parent, const AboutBoxData& data);

    QLabel* Icon() const { return Icon_; }
    QLabel* VersionText() const { return Version_; }     // 22001
    QLabel* CopyrightText() const { return Copyright_; } // 22002
    QLabel* BuildText() const { return Build_; }         // 22003
    QPushButton* OkButton() const { return Ok_; }

  private:
    QLabel* Icon_;
    QLabel* Version_;
    QLabel* Copyright_;
    QLabel* Build_;
    QPushButton* Ok_;
};

} // namespace zorbix
