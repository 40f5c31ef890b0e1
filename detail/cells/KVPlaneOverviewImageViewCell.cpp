/*
 * Shows an aircraft photo across the cell over a checkerboard, with a spinner while it loads, a
 * gallery button once a photo URL is set, and a warning banner when there is no photo or loading
 * failed. setImageURL, showNoImage and showLoadFailure switch between these states by alpha. The
 * shared image loader delivers the decoded image through a callback guarded by QPointer. The
 * loader ticket marks a load in progress, and held bytes are reported when an image arrives and
 * set back to zero when it is dropped or the cell is destroyed.
 */
#include "detail/cells/KVPlaneOverviewImageViewCell.h"

#include "detail/cells/KVCheckerboardBackgroundView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"
#include "ui/KVMapWarningOverlay.h"

#include <QPainter>

#include <algorithm>

// The photo, filling its view and cropped (aspect fill).
class KVPlaneOverviewImageViewCell::PhotoView : public QWidget
{
public:
    // Being transparent for mouse events means the photo never takes presses meant for the cell.
    explicit PhotoView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF source = m_image.deviceIndependentSize();
        // Scaling by expanding turns a 400 by 300 image in a 320 by 200 view into 320 by 240,
        // drawn from y -20, so the overflow is cut off at top and bottom.
        const QSizeF fill = source.scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF((width() - fill.width()) / 2, (height() - fill.height()) / 2, fill.width(), fill.height()),
                    m_image);
    }

private:
    QImage m_image;
};

KVPlaneOverviewImageViewCell::KVPlaneOverviewImageViewCell(const QRect &frame, QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("ImageViewCell"), parent)
{
    const int w = frame.width();
    // The cell is sized to the frame's width before the layoutSubviews call at the end, which
    // reads the content width.
    resize(w, int(kHeight));
    setBackgroundView(new KVCheckerboardBackgroundView);

    m_spinner = new platform::ActivityIndicatorView(contentView());
    m_spinner->setColor(Qt::gray);
    // The spinner runs from construction, so a new cell shows loading until one of the three state
    // calls stops it.
    m_spinner->startAnimating();

    m_photo = new PhotoView(contentView());

    m_galleryButton = new KVButton(contentView());
    m_galleryButton->setTitle(platform::localized(QStringLiteral("Gallery")), platform::ControlStateNormal);
    m_galleryButton->setImage(platform::Image::named(QStringLiteral("button-gallery-icon.png")),
                              platform::ControlStateNormal);
    m_galleryButton->setImage(platform::Image::named(QStringLiteral("button-gallery-icon-highlighted.png")),
                              platform::ControlStateHighlighted);
    // The button stays hidden until setImageURL.
    platform::setAlpha(m_galleryButton, 0);

    m_warningOverlay = new KVMapWarningOverlay(QRect(), contentView());
    // layoutSubviews() centres the banner and places the button for every size of the cell; a
    // margin rule applied on top of it would move them again when a hidden cell is first shown.
    platform::setAutoresizingMask(m_warningOverlay, platform::AutoresizingNone);
    platform::setAutoresizingMask(m_galleryButton, platform::AutoresizingNone);
    platform::setAlpha(m_warningOverlay, 0);
    m_warningOverlay->setText(noImageText());

    // A one-point line along the bottom edge, placed by layoutSubviews.
    m_border = new QWidget(contentView());
    m_border->setAutoFillBackground(true);
    QPalette palette = m_border->palette();
    palette.setColor(QPalette::Window, QColor(149, 157, 172));
    m_border->setPalette(palette);
    // Laying out once here places the children before the cell is first shown.
    layoutSubviews();
}

KVPlaneOverviewImageViewCell::~KVPlaneOverviewImageViewCell()
{
    cancelLoad();
    // Reports that this cell holds nothing, as showNoImage does.
    platform::ImageLoader::shared().setHeldBytes(this, 0);
}

void KVPlaneOverviewImageViewCell::cancelLoad()
{
    platform::ImageLoader::shared().cancel(m_ticket);
    // A ticket of 0 means no load is in progress; setImageURL reads it to decide whether a call
    // with the same URL can be skipped.
    m_ticket = 0;
}

void KVPlaneOverviewImageViewCell::setImageURL(const QUrl &url)
{
    m_state = State::Photo;
    m_spinner->stopAnimating();
    platform::setAlpha(m_spinner, 0);
    platform::setAlpha(m_warningOverlay, 0);
    platform::setAlpha(m_galleryButton, 1);
    // State, spinner, banner and button are switched before this check, so even a repeated URL
    // leaves the cell in photo state.
    if (url == m_url && (m_ticket != 0 || !m_image.isNull()))
        return; // already loading or shown
    // Otherwise the old load is cancelled and the old photo cleared, so no image from an earlier
    // URL stays visible while the new one loads.
    cancelLoad();
    m_url = url;
    m_image = QImage();
    m_photo->setImage(QImage());
    QPointer<KVPlaneOverviewImageViewCell> self(this);
    // Decoded to cover the photo's place (at least a tablet's width, so that a wider window
    // needs no second decode), not at the photo's own size.
    const qreal ratio = devicePixelRatioF();
    // The size is in device pixels: at a ratio of 2, both the decode width and the decode height
    // are doubled.
    const QSize cover(int(std::max(contentView()->width(), kDecodeWidth) * ratio), int(kHeight * ratio));
    m_ticket = platform::ImageLoader::shared().load(
        url, this,
        [self](const QImage &image) {
            // A callback arriving after the cell is destroyed does nothing; otherwise the ticket
            // is cleared, so later calls see no load in progress.
            if (!self)
                return;
            self->m_ticket = 0;
            self->m_image = image;
            self->m_photo->setImage(image);
            platform::ImageLoader::shared().setHeldBytes(self, image.sizeInBytes());
        },
        cover, platform::ImageLoader::Fit::Cover);
}

QString KVPlaneOverviewImageViewCell::noImageText()
{
    // Only the sentence is localized; the host name is appended as it stands.
    return platform::localized(QStringLiteral("No Image Available. Upload your own to ")) + QStringLiteral("photos.korvane.app");
}

QString KVPlaneOverviewImageViewCell::loadFailureText()
{
    return platform::localized(QStringLiteral("Could not load the photos. Try again later."));
}

void KVPlaneOverviewImageViewCell::showLoadFailure()
{
    // showNoImage does the cancelling, clearing and hiding. The state and banner text are then
    // overridden, and the layout re-centres the banner at its size with the new text.
    showNoImage();
    m_state = State::Failed;
    m_warningOverlay->setText(loadFailureText());
    layoutSubviews();
}

void KVPlaneOverviewImageViewCell::showNoImage()
{
    cancelLoad();
    // The cell is laid out again only when the text changes, for example after a failure banner.
    if (m_warningOverlay->textLabel()->text() != noImageText()) {
        m_warningOverlay->setText(noImageText());
        layoutSubviews();
    }
    m_state = State::NoPhoto;
    // Clearing the URL makes a later setImageURL with the previous URL load it again instead of
    // returning early.
    m_url = QUrl();
    m_image = QImage();
    m_photo->setImage(QImage());
    platform::ImageLoader::shared().setHeldBytes(this, 0);
    m_spinner->stopAnimating();
    platform::setAlpha(m_spinner, 0);
    platform::setAlpha(m_galleryButton, 0);
    platform::setAlpha(m_warningOverlay, 1);
}

void KVPlaneOverviewImageViewCell::prepareForReuse()
{
    KVDetailTableViewCell::prepareForReuse();
    // Cancelling resets the ticket. If no image had arrived, a later setImageURL with the same URL
    // therefore loads again, since neither early-return condition holds.
    cancelLoad();
}

void KVPlaneOverviewImageViewCell::layoutSubviews()
{
    KVDetailTableViewCell::layoutSubviews();
    const int w = contentView()->width();
    const int h = int(kHeight);
    const QSize spin = m_spinner->sizeHint();
    // The spinner is centred at its size hint. The photo stops one point short of the bottom,
    // where the border line goes. At width 320, for example, the 80-wide gallery button sits at x
    // 230, 10 points from the right edge.
    m_spinner->setGeometry(w / 2 - spin.width() / 2, h / 2 - spin.height() / 2, spin.width(), spin.height());
    m_photo->setGeometry(0, 0, w, h - 1);
    m_galleryButton->setGeometry(w - 80 - 10, 0, 80, 34);
    const QSize banner = m_warningOverlay->size();
    m_warningOverlay->move(w / 2 - banner.width() / 2, h / 2 - banner.height() / 2);
    m_border->setGeometry(0, h - 1, w, 1);
}

void KVPlaneOverviewImageViewCell::paintEvent(QPaintEvent *event)
{
    KVDetailTableViewCell::paintEvent(event);
}
