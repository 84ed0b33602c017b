/*
 * Runs one print job from Start through BeginPage and drawing to Finish or Abort, both of which
 * end in Close. For a PDF the printer's file name points to the temporary file in between, and
 * Close sets it back.
 */
#include "gui/qt_print_job.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zorbix {

namespace {

// A new hidden file beside target, made exclusively (never someone else's file), with the
// permissions a new file gets; empty when the folder takes none.
QString ReserveBeside(const QString& target) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = info.absolutePath() + "/." + info.fileName() + "." +
                             QString::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a name already taken is worth another try; other errors, such as a missing folder,
        // would come back each time.
        if (errno != EEXIST) break;
    }
    return {};
}

} // namespace

// The page geometry is read once, here, so the printer's paper must be settled before the job is
// made. Fonts can be measured before Start, while the painter is still inactive.
QtPrintJob::QtPrintJob(QPrinter& printer, QWidget* window)
    : Printer_(printer), Window_(window),
      Page_(Painter_, PrinterGeometry(printer), QRectF(0, 0, printer.width(), printer.height()), &printer) {}

QtPrintJob::~QtPrintJob() { Abort(); }

bool QtPrintJob::IsPdf() const { return Printer_.outputFormat() == QPrinter::PdfFormat; }

bool QtPrintJob::Start(std::string_view title) {
    const QString name = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    Printer_.setDocName(name);
    if (IsPdf()) {
        Target_ = Printer_.outputFileName();
        if (Target_.isEmpty()) return false;
        Temporary_ = ReserveBeside(Target_);
        if (Temporary_.isEmpty()) return false;
        Printer_.setOutputFileName(Temporary_);
    }
    Open_ = Painter_.begin(&Printer_);
    if (!Open_) {
        // Besides reporting failure, this removes the reserved file and gives the printer its real
        // file name again.
        Close(false);
        return false;
    }
    if (Window_) {
        Progress_ = std::make_unique<QProgressDialog>(name, QStringLiteral("Cancel"), 0, 1, Window_);
        Progress_->setWindowTitle(QStringLiteral("Printing"));
        Progress_->setWindowModality(Qt::ApplicationModal);
        Progress_->setMinimumDuration(0);
        // By default the dialog resets and hides itself on reaching its maximum; it has to stay
        // until Close removes it.
        Progress_->setAutoReset(false);
        Progress_->setAutoClose(false);
        Progress_->show();
    }
    return true;
}

bool QtPrintJob::BeginPage() {
    if (!Open_) return false;
    // Beginning the painter already opened the first page, so a new one is asked for from the
    // second page on.
    if (!FirstPage_ && !Printer_.newPage()) return false;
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
    // A printer of the system gets the abort; Qt can only end a PDF, which is then removed.
    if (Open_) Printer_.abort();
    Close(false);
}

// Can be called again: with nothing open and no temporary name there is nothing to undo, so the
// destructor's Abort leaves a finished PDF alone.
bool QtPrintJob::Close(bool keep) {
    Progress_.reset();
    bool ok = true;
    // Ending the painter completes the PDF, so it has to precede the size check and the rename.
    if (Open_) ok = Painter_.end();
    Open_ = false;
    if (!Temporary_.isEmpty()) {
        const QByteArray from = QFile::encodeName(Temporary_), to = QFile::encodeName(Target_);
        ok = ok && keep && QFileInfo(Temporary_).size() > 0 && std::rename(from.constData(), to.constData()) == 0;
        if (!ok) QFile::remove(Temporary_);
        // Otherwise the next job on this printer would take the temporary name for its target.
        Printer_.setOutputFileName(Target_);
        Temporary_.clear();
    }
    return ok && keep;
}

std::uint32_t QtPrintJob::RepeatCopies() const {
    // A printer that makes copies itself needs the pages once; with one that does not, a count of
    // 3 gives 3.
    return Printer_.supportsMultipleCopies() ? 1 : static_cast<std::uint32_t>(std::max(1, Printer_.copyCount()));
}

} // namespace zorbix
