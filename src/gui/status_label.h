#pragma once
// The status bar's text field. A text too long for it loses characters from the middle of its
// tail (the file name of the view's text) and never from its head (the pages, the address and
// the file offset); the full text stays what text gives.
#include <QLabel>

namespace zorbix {

class StatusLabel : public QLabel {
  public:
    explicit StatusLabel(const QString& text);

    // Shows text; only its last tailLength characters may be shortened to fit.
    void Show(const QString& text, int tailLength = 0);
    QString FullText() const { return Full_; }

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Fit();

    QString Full_;
    int Tail_ = 0;
};

} // namespace zorbix
