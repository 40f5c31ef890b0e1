/*
 * Runs the share sheet. The items are kept as given, and text(), image() and link() scan them each
 * time they are called. loadView() builds the page from those three answers and wires the three
 * buttons to saveImage(), openLink() and done(). The button getters call view() first so that the
 * page and its buttons exist. Each activity ends in finished(), which passes the activity type and
 * outcome to the completion handler when one is set.
 */
#include "platform/ui/ActivityViewController.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/DesktopActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace platform {

namespace {

// Takes a QUrl as it is and parses a QString in strict mode. Any other type, or an address
// DesktopActions does not count as a web address, gives an empty QUrl.
QUrl webUrlOf(const QVariant &item)
{
    QUrl url;
    if (item.typeId() == QMetaType::QUrl)
        url = item.toUrl();
    else if (item.typeId() == QMetaType::QString)
        url = QUrl(item.toString(), QUrl::StrictMode);
    return DesktopActions::isWebUrl(url) ? url : QUrl();
}

} // namespace

ActivityViewController::ActivityViewController(const QVariantList &activityItems, QObject *parent)
    : ViewController(parent), m_items(activityItems)
{
    setTitle(QStringLiteral("Share"));
}

ActivityViewController::~ActivityViewController() = default;

QString ActivityViewController::text() const
{
    QStringList texts;
    // Only strings that are not web addresses join the text, one per line. A string that is a web
    // address shows only as the link.
    for (const QVariant &item : m_items)
        if (item.typeId() == QMetaType::QString && webUrlOf(item).isEmpty())
            texts.append(item.toString());
    return texts.join(QLatin1Char('\n'));
}

QImage ActivityViewController::image() const
{
    // The first QImage is used; later images are ignored.
    for (const QVariant &item : m_items)
        if (item.typeId() == QMetaType::QImage)
            return item.value<QImage>();
    return {};
}

QUrl ActivityViewController::link() const
{
    // The first item, QUrl or string, that yields a web address.
    for (const QVariant &item : m_items)
        if (const QUrl url = webUrlOf(item); !url.isEmpty())
            return url;
    return {};
}

QPushButton *ActivityViewController::saveImageButton()
{
    // Called for its side effect of loading the page, which creates the button; before that
    // m_saveImage is null.
    view();
    return m_saveImage;
}

QPushButton *ActivityViewController::openLinkButton()
{
    view();
    return m_openLink;
}

QPushButton *ActivityViewController::doneButton()
{
    view();
    return m_done;
}

void ActivityViewController::loadView()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("activitySheet"));
    page->setStyleSheet(QStringLiteral("#activitySheet { background: rgb(236, 238, 242); }"
                                       "QLabel#shareText { color: rgb(30, 32, 36); font-size: 15px; }"
                                       "QLabel#shareLink { color: rgb(40, 90, 170); }"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *heading = new QLabel(QStringLiteral("Share"), page);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);

    auto *textLabel = new QLabel(page);
    textLabel->setObjectName(QStringLiteral("shareText"));
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    textLabel->setText(text());
    column->addWidget(textLabel);

    auto *linkLabel = new QLabel(page);
    linkLabel->setObjectName(QStringLiteral("shareLink"));
    linkLabel->setTextFormat(Qt::PlainText);
    linkLabel->setWordWrap(true);
    // Empty when no item is a web address.
    linkLabel->setText(link().toString());
    column->addWidget(linkLabel);

    // The image at the page's width, scrolled when it is taller than the page.
    auto *scroll = new QScrollArea(page);
    // The picture keeps its own size, so a tall image scrolls instead of being squeezed.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *picture = new QLabel;
    const QImage shared = image();
    if (!shared.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(shared);
        // A preview that fits the sheet's width beside a vertical scroll bar.
        const qreal width = 260;
        // Compares in logical pixels. Example: a 1040-pixel-wide image at ratio 2 is 520 logical
        // pixels, so it is scaled to 520 device pixels and shows 260 wide once the ratio is set
        // again below.
        const qreal logical = shared.width() / std::max<qreal>(1, shared.devicePixelRatio());
        if (logical > width)
            pixmap = pixmap.scaledToWidth(int(width * shared.devicePixelRatio()), Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(shared.devicePixelRatio());
        picture->setPixmap(pixmap);
        picture->resize(pixmap.deviceIndependentSize().toSize());
    } else {
        picture->setText(QStringLiteral("No image"));
        picture->adjustSize();
    }
    scroll->setWidget(picture);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_saveImage = new QPushButton(QStringLiteral("Save image…"), page);
    m_openLink = new QPushButton(QStringLiteral("Open link"), page);
    m_done = new QPushButton(QStringLiteral("Done"), page);
    // A button starts disabled when there is nothing for it to act on.
    m_saveImage->setEnabled(!shared.isNull());
    m_openLink->setEnabled(!link().isEmpty());
    buttons->addWidget(m_saveImage);
    buttons->addWidget(m_openLink);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    column->addLayout(buttons);
    connect(m_saveImage, &QPushButton::clicked, this, [this] { saveImage(); });
    connect(m_openLink, &QPushButton::clicked, this, [this] { openLink(); });
    connect(m_done, &QPushButton::clicked, this, [this] { done(); });
    setView(page);
}

bool ActivityViewController::saveImage()
{
    const QImage shared = image();
    if (shared.isNull())
        return false;
    // The dialog gets the page as parent once the page is loaded. A cancelled dialog gives an
    // empty path, which counts as not saved.
    const QString path = DesktopActions::chooseSavePath(isViewLoaded() ? view() : nullptr,
                                                        QStringLiteral("Save image"), QStringLiteral("sighting.png"),
                                                        QStringLiteral("PNG image (*.png)"));
    // A failed QImage::save also counts as not saved. Either way the handler hears
    // kActivityTypeSaveImage with the outcome.
    const bool saved = !path.isEmpty() && shared.save(path, "PNG");
    finished(kActivityTypeSaveImage, saved);
    return saved;
}

void ActivityViewController::openLink()
{
    // The button waits for the browser's answer, so that one click starts one browser.
    const QPointer<QPushButton> button = m_openLink;
    if (button)
        button->setEnabled(false);
    // The QPointer lets the answer skip a button that has since been deleted. Re-enabling follows
    // whether there is still a link.
    DesktopActions::openUrl(link(), this, [this, button](bool opened) {
        if (button)
            button->setEnabled(!link().isEmpty());
        if (!opened) {
            // No browser took the link: say so, the link stays on the sheet to be copied.
            (new AlertView(QStringLiteral("Cannot Open Link"),
                           QStringLiteral("No web browser is available to open the link."), nullptr,
                           QStringLiteral("OK")))
                ->show(isViewLoaded() ? view()->window() : nullptr);
        }
        // Reported only after the answer, with the browser's result as the outcome.
        finished(kActivityTypeOpenLink, opened);
    });
}

void ActivityViewController::done()
{
    // Done reports an empty type and false before the page is dismissed with animation.
    finished(QString(), false);
    dismissViewController(true);
}

void ActivityViewController::finished(const QString &type, bool completed)
{
    // Without a handler the outcome is dropped.
    if (m_completion)
        m_completion(type, completed);
}

} // namespace platform
