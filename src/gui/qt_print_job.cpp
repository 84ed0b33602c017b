#include "gui/qt_print_job.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <cerrno>
#include <cstring>
#include <vector>

namespace zorbix {

// The PDF writer's bytes, gathered into blocks and written in order to the replacement file;
// the first failed write fails every later one, and the file then never takes its place.
class PdfFileDevice : public QIODevice {
  public:
    explicit PdfFileDevice(ReplacementFile& file) : File_(file) { Block_.reserve(BlockSize); }
    bool isSequential() const override { return true; }
    // Writes out the block gathered; false when any write failed.
    bool WriteOut() {
        if (!Block_.empty() && File_.Error() == 0 && File_.WriteAt(Block_.data(), Block_.size(), At_))
            At_ += Block_.size();
        Block_.clear();
        return File_.Error() == 0;
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 count) override {
        if (File_.Error() != 0) return -1;
        Block_.insert(Block_.end(), data, data + count);
        if (Block_.size() >= BlockSize && !WriteOut()) return -1;
        return count;
    }

  private:
    static constexpr std::size_t BlockSize = 1u << 16;
    ReplacementFile& File_;
    std::vector<char> Block_;
    std::uint64_t At_ = 0;
};

QtPrintJob::QtPrintJob(QPrinter& printer, QWidget* window, std::uint64_t failWritesAfter)
    : Printer_(printer), Window_(window),
      Page_(Painter_, PrinterGeometry(printer), QRectF(0, 0, printer.width(), printer.height()), &printer),
      Pdf_(nullptr, failWritesAfter) {}

QtPrintJob::~QtPrintJob() { Abort(); }

bool QtPrintJob::IsPdf() const { return Printer_.outputFormat() == QPrinter::PdfFormat; }

void QtPrintJob::PdfFailed(const std::string& reason) { Failed_ = {.Path = PdfPath_, .Reason = reason}; }

bool QtPrintJob::OpenPdf(const QString& title) {
    PdfPath_ = QFile::encodeName(Printer_.outputFileName()).toStdString();
    TargetProblem problem;
    if (PdfPath_.empty() || !Pdf_.Create(PdfPath_, problem, Guarded_)) {
        if (!PdfPath_.empty()) Failed_ = {.Path = PdfPath_, .Refused = problem.Refused, .Reason = problem.Reason()};
        return false;
    }
    PdfDevice_ = std::make_unique<PdfFileDevice>(Pdf_);
    PdfDevice_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // The printer's page, resolution and names: the pages are laid out on the printer, and drawn
    // on the writer alike.
    PdfWriter_ = std::make_unique<QPdfWriter>(PdfDevice_.get());
    PdfWriter_->setPageLayout(Printer_.pageLayout());
    PdfWriter_->setResolution(Printer_.resolution());
    PdfWriter_->setPdfVersion(Printer_.pdfVersion());
    PdfWriter_->setTitle(title);
    PdfWriter_->setCreator(Printer_.creator());
    return true;
}

bool QtPrintJob::Start(std::string_view title) {
    const QString name = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    Printer_.setDocName(name);
    Failed_ = {};
    if (IsPdf() && !OpenPdf(name)) return false;
    Open_ = PdfWriter_ ? Painter_.begin(PdfWriter_.get()) : Painter_.begin(&Printer_);
    if (!Open_) {
        Close(false);
        return false;
    }
    if (Window_) {
        Progress_ = std::make_unique<QProgressDialog>(name, QStringLiteral("Cancel"), 0, 1, Window_);
        Progress_->setWindowTitle(QStringLiteral("Printing"));
        Progress_->setWindowModality(Qt::ApplicationModal);
        Progress_->setMinimumDuration(0);
        Progress_->setAutoReset(false);
        Progress_->setAutoClose(false);
        Progress_->show();
    }
    return true;
}

bool QtPrintJob::BeginPage() {
    if (!Open_) return false;
    // A PDF file that no longer takes its bytes (a full disk) stops the job at the next page.
    if (PdfWriter_ && Pdf_.Error() != 0) {
        PdfFailed(std::strerror(Pdf_.Error()));
        return false;
    }
    if (!FirstPage_ && !(PdfWriter_ ? PdfWriter_->newPage() : Printer_.newPage())) return false;
    FirstPage_ = false;
    Page_.Apply();
    return true;
}

bool QtPrintJob::Progress(std::uint32_t done, std::uint32_t total) {
    if (!Progress_) return true;
    // With a maximum of 0 Qt would show a busy bar without an end, so an empty total counts as 1.
    Progress_->setMaximum(static_cast<int>(std::max<std::uint32_t>(total, 1)));
    Progress_->setValue(static_cast<int>(done));
    // The dialog is modal: only its Cancel button takes input meanwhile.
    QCoreApplication::processEvents();
    return !Progress_->wasCanceled();
}

bool QtPrintJob::Finish() { return Close(true); }

void QtPrintJob::Abort() {
    // A printer of the system gets the abort; a PDF file is removed.
    if (Open_ && !PdfWriter_) Printer_.abort();
    Close(false);
}

bool QtPrintJob::Close(bool keep) {
    Progress_.reset();
    bool ok = true;
    if (Open_) ok = Painter_.end();
    Open_ = false;
    if (!PdfWriter_) return ok && keep;
    // The writer has written its last bytes at the end of the painting.
    PdfWriter_.reset();
    const bool written = PdfDevice_->WriteOut();
    PdfDevice_.reset();
    if (!keep) {
        Pdf_.Discard();
        return false;
    }
    if (ok && written && Pdf_.Commit()) return true;
    PdfFailed(std::strerror(Pdf_.Error() != 0 ? Pdf_.Error() : EIO));
    Pdf_.Discard();
    return false;
}

std::uint32_t QtPrintJob::RepeatCopies() const {
    // A printer that makes copies itself needs the pages once; with one that does not, a count of
    // 3 gives 3.
    return Printer_.supportsMultipleCopies() ? 1 : static_cast<std::uint32_t>(std::max(1, Printer_.copyCount()));
}

} // namespace zorbix
