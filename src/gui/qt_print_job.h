#pragma once
// A print job on a QPrinter: a printer of the system, or a PDF file. A PDF file is written under
// the rules of every file the program writes (output_target.h): Qt's PDF writer paints on the
// printer's page into a device of our own, whose every write is checked, and the file takes its
// place (or, for a FIFO or device, gets its bytes) only when complete, so a cancelled or failed
// job leaves no partial file. The "Printing" progress dialog with its Cancel button shows while
// the pages go out, when the job has a window to belong to.
#include <QPainter>
#include <QString>
#include <cstdint>
#include <memory>

#include "base/page_device.h"
#include "base/replacement_file.h"
#include "gui/qt_page_device.h"

class QPdfWriter;
class QPrinter;
class QProgressDialog;
class QWidget;

namespace zorbix {

class PdfFileDevice;

class QtPrintJob : public PrintJob {
  public:
    // A PDF file's writes past failWritesAfter bytes fail as on a full disk (a test's fault).
    QtPrintJob(QPrinter& printer, QWidget* window, std::uint64_t failWritesAfter = UINT64_MAX);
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
    void Protect(const ProtectedFiles& files) override { Guarded_ = files; }
    FileFailure FailedFile() const override { return Failed_; }

  private:
    bool IsPdf() const;
    // Opens the PDF file of the printer's output name and the writer that paints into it.
    bool OpenPdf(const QString& title);
    // Ends the painting; a PDF file completed and put in place when keep is set, else removed.
    bool Close(bool keep);
    // The PDF file failed: its name and the reason, kept for FailedFile.
    void PdfFailed(const std::string& reason);

    QPrinter& Printer_;
    QWidget* Window_;
    QPainter Painter_;
    QtPageDevice Page_;
    std::unique_ptr<QProgressDialog> Progress_;
    ReplacementFile Pdf_;
    std::unique_ptr<PdfFileDevice> PdfDevice_;
    std::unique_ptr<QPdfWriter> PdfWriter_;
    std::string PdfPath_;
    ProtectedFiles Guarded_;
    FileFailure Failed_;
    bool FirstPage_ = true;
    bool Open_ = false;
};

} // namespace zorbix
