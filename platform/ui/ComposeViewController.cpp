/*
 * Collects text, an optional image and a web link for a post, builds a page to edit them in, and
 * turns Post into opening a browser address that carries the text and link as query items. Until
 * loadView() runs, the text lives in m_text; after that the editor holds it and text() reads from
 * there. Either button ends in finish(), which hands the result to the completion handler or, when
 * there is none, dismisses the page.
 */
#include "platform/ui/ComposeViewController.h"

#include "platform/ui/DesktopActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWidget>

namespace platform {

ComposeViewController::ComposeViewController(QObject *parent) : ViewController(parent) {}

ComposeViewController::~ComposeViewController() = default;

bool ComposeViewController::setInitialText(const QString &text)
{
    m_text = text;
    // Before the page exists only m_text is kept; loadView() copies it into the editor.
    if (m_textEdit)
        m_textEdit->setPlainText(text);
    return true;
}

bool ComposeViewController::addImage(const QImage &image)
{
    m_image = image;
    return !image.isNull();
}

bool ComposeViewController::addURL(const QUrl &url)
{
    // Only http or https addresses with a host are kept; anything else leaves the earlier link in
    // place.
    if (!DesktopActions::isWebUrl(url))
        return false;
    m_url = url;
    return true;
}

QString ComposeViewController::text() const
{
    return m_textEdit ? m_textEdit->toPlainText() : m_text;
}

QUrl ComposeViewController::postUrl() const
{
    QUrl address(kPostAddress);
    QUrlQuery query;
    // Encoded fully, so that "&", "+" or "#" in the text stay text.
    query.addQueryItem(QStringLiteral("text"), QString::fromLatin1(QUrl::toPercentEncoding(text())));
    if (!m_url.isEmpty())
        query.addQueryItem(QStringLiteral("url"),
                           QString::fromLatin1(QUrl::toPercentEncoding(m_url.toString(QUrl::FullyEncoded))));
    address.setQuery(query);
    return address;
}

QPushButton *ComposeViewController::postButton()
{
    // Before loadView() has run m_post is null; asking for view() first is what lets the button be
    // returned already built.
    view();
    return m_post;
}

QPushButton *ComposeViewController::cancelButton()
{
    view();
    return m_cancel;
}

void ComposeViewController::loadView()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("composeSheet"));
    page->setStyleSheet(QStringLiteral("#composeSheet { background: rgb(236, 238, 242); }"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), page);
    m_post = new QPushButton(QStringLiteral("Post"), page);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_post);
    column->addLayout(buttons);
    m_textEdit = new QPlainTextEdit(page);
    m_textEdit->setPlainText(m_text);
    m_textEdit->setMaximumHeight(100);
    column->addWidget(m_textEdit);
    auto *link = new QLabel(m_url.toString(), page);
    link->setTextFormat(Qt::PlainText);
    column->addWidget(link);
    auto *picture = new QLabel(page);
    if (!m_image.isNull()) {
        // The preview fits within 120 by 120 points: at a ratio of 2 that is 240 by 240 pixels,
        // and setting the ratio back makes it paint at point size.
        QPixmap pixmap = QPixmap::fromImage(m_image).scaled(QSize(120, 120) * m_image.devicePixelRatio(),
                                                            Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(m_image.devicePixelRatio());
        picture->setPixmap(pixmap);
    }
    column->addWidget(picture);
    column->addStretch(1);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_post, &QPushButton::clicked, this, [this] { post(); });
    setView(page);
}

void ComposeViewController::post()
{
    // Done only when the address was handed on to the browser; a refused address reports
    // Cancelled.
    finish(DesktopActions::openUrl(postUrl()) ? ComposeViewControllerResult::Done
                                              : ComposeViewControllerResult::Cancelled);
}

void ComposeViewController::cancel()
{
    finish(ComposeViewControllerResult::Cancelled);
}

void ComposeViewController::finish(ComposeViewControllerResult result)
{
    // With a handler set, the page does not dismiss itself.
    if (m_completion)
        m_completion(result);
    else
        dismissViewController(true);
}

} // namespace platform
