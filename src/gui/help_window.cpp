/*
 * Shows help topics in a text browser whose pages are made on demand. A topic's key is packed into
 * a "help:" address; when the browser loads that address, HelpBrowser takes the key out again and
 * asks HelpPageFor for the HTML. Links and Contents go through ShowHelpTopic, while Back and
 * Forward move in the browser's own history and reach the pages by the same loading path.
 */
#include "gui/help_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "commands/command_table.h"
#include "commands/help_commands.h"

namespace zorbix {

namespace {

constexpr const char* TopicScheme = "help";

// The key becomes the path, so "abc" gives "help:abc" and loadResource can read it back from
// there.
QUrl TopicUrl(std::string_view key) {
    QUrl url;
    url.setScheme(TopicScheme);
    url.setPath(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    return url;
}

// The pages of "help:" addresses come from the core's help book.
class HelpBrowser : public QTextBrowser {
  public:
    // Keeps a reference, so the help state must outlive the browser.
    explicit HelpBrowser(HelpState& help) : Help_(help) {}

    QVariant loadResource(int type, const QUrl& url) override {
        // Anything but a page of a "help:" address, such as an image, is left to Qt's own loading.
        if (type != QTextDocument::HtmlResource || url.scheme() != TopicScheme)
            return QTextBrowser::loadResource(type, url);
        return QString::fromStdString(HelpPageFor(Help_, url.path().toStdString()));
    }

  private:
    HelpState& Help_;
};

} // namespace

HelpWindow::HelpWindow(QWidget* parent, CommandContext& context)
    : QWidget(parent, Qt::Window), Context_(context), Browser_(new HelpBrowser(context.State.Help)),
      Contents_(new QPushButton("Contents")), Back_(new QPushButton("Back")), Forward_(new QPushButton("Forward")),
      HelpOnHelp_(new QPushButton("How to Use Help")) {
    setWindowTitle("Orlenix Help");
    resize(560, 520);
    // Links go through the core, which shows the contents for a topic the file lacks.
    Browser_->setOpenLinks(false);
    connect(Browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // A fragment wins over the path: "help:a#b" asks for topic "b", and a link without a
        // fragment for its path.
        const QString key = link.fragment().isEmpty() ? link.path() : link.fragment();
        ShowHelpTopic(Context_, key.toStdString());
    });
    // Nothing has been visited yet; from here on the browser's history signals switch the two
    // buttons.
    Back_->setEnabled(false);
    Forward_->setEnabled(false);
    connect(Browser_, &QTextBrowser::backwardAvailable, Back_, &QWidget::setEnabled);
    connect(Browser_, &QTextBrowser::forwardAvailable, Forward_, &QWidget::setEnabled);
    connect(Back_, &QPushButton::clicked, Browser_, &QTextBrowser::backward);
    connect(Forward_, &QPushButton::clicked, Browser_, &QTextBrowser::forward);
    connect(Contents_, &QPushButton::clicked, this, [this] { ShowHelpTopic(Context_, ContentsTopic); });
    // The one way to command 2002, which has no menu item or toolbar button.
    connect(HelpOnHelp_, &QPushButton::clicked, this, [this] { RunCommand(Context_, CommandId::HelpOnHelp); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Contents_, Back_, Forward_, HelpOnHelp_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser_, 1);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
    close();
    event->accept();
}

// Setting the address already shown would not load the page again, so that case reloads it, which
// asks the help state for the page afresh.
void HelpWindow::ShowTopic(std::string_view key) {
    const QUrl url = TopicUrl(key);
    if (Browser_->source() == url)
        Browser_->reload();
    else
        Browser_->setSource(url);
}

} // namespace zorbix
