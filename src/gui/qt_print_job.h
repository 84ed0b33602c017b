#pragma once
// A print job on a QPrinter: a printer of the system, or a PDF file. A PDF is written under a
// temporary name beside its target and renamed onto it only when complete, so a cancelled or
// failed job leaves no partial file. The "Printing" progress dialog with its Cancel button shows
// while the pages go out, when the job has a window to belong to.
#include <QPainter>
#include <QString>
#include <memory>

#include "base/page_device.h"
#include "gui/qt_page_device.h"

class QPrinter;
class QProgressDialog;
class QWidget;

namespace zorbix {

class QtPrintJob : public PrintJob {
  public:
    QtPrintJob(QPrinter& printer, QWidget* window);
    ~QtPrintJob() override;

    PageGeometry Geometry() const override { return Page_.Geometry(); }
    std::uint32_t SelectFont(const LogFont& font) override { return Page_.SelectFont(font); }
    void SetLogicalPage(double width, double height) override { Page_.SetLogicalPage(width, height); }
    void DrawText(std::int32_t x, std::int32_t y, std::string_view text) override { Page_.DrawText(x, y, text); }

    bool Start(std::string_view title) override;
    bool BeginPage() override;
    bool Progress(std::uint32_t done, std::uint32_t total) override;
    bool Finish() override;
    void Abort() override;
    std::uint32_t RepeatCopies() const override;

  private:
    bool IsPdf() const;
    // Ends the painting; the PDF under its temporary name renamed onto the target when keep is
    // set, else removed.
    bool Close(bool keep);

    QPrinter& Printer_;
    QWidget* Window_;
    QPainter Painter_;
    QtPageDevice Page_;
    std::unique_ptr<QProgressDialog> Progress_;
    QString Target_, Temporary_; // a PDF's file and the name it is written under
    bool FirstPage_ = true;
    bool Open_ = false;
};

} // namespace zorbix
