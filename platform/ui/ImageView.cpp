#include "platform/ui/ImageView.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <cmath>
#include <memory>

namespace platform {

namespace {

// A new decode is asked for once the shown size has grown past this share of the decoded
// one, or shrunk below the other.
constexpr double kGrowth = 1.25;
constexpr double kShrink = 0.5;
// Resizes (a zoom, a window drag) settle this long before the image is decoded again.
constexpr int kResizeSettleMs = 150;

} // namespace

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_resizeSettle.setSingleShot(true);
    m_resizeSettle.setInterval(kResizeSettleMs);
    connect(&m_resizeSettle, &QTimer::timeout, this, &ImageView::reloadIfSizeChanged);
}

ImageView::~ImageView()
{
    cancelLoad();
    ImageLoader::shared().setHeldBytes(this, 0);
}

void ImageView::cancelLoad()
{
    if (m_ticket != 0)
        ImageLoader::shared().cancel(m_ticket);
    m_ticket = 0;
}

void ImageView::reportHeldBytes()
{
    const qint64 bytes = m_image.image().sizeInBytes() + qint64(m_scaled.width()) * m_scaled.height() * 4;
    ImageLoader::shared().setHeldBytes(this, bytes);
}

void ImageView::setImage(const Image &image)
{
    cancelLoad();
    m_resizeSettle.stop();
    m_url = QUrl();
    m_failed = false;
    m_decodedFor = QSize();
    m_image = image;
    m_scaled = QPixmap();
    reportHeldBytes();
    update();
    emit contentReset();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    m_scaled = QPixmap();
    reportHeldBytes();
    update();
}

QSize ImageView::decodeSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

void ImageView::setImageWithURL(const QUrl &url)
{
    cancelLoad();
    m_resizeSettle.stop();
    m_url = url;
    m_failed = false;
    m_image = Image();
    m_scaled = QPixmap();
    reportHeldBytes();
    update();
    emit contentReset();
    startLoad();
}

void ImageView::startLoad()
{
    const QUrl url = m_url;
    const QSize size = decodeSize();
    const ImageLoader::Fit fit = m_contentMode == ContentMode::ScaleAspectFit ? ImageLoader::Fit::Within
                                                                                : ImageLoader::Fit::Cover;
    QPointer<ImageView> self(this);
    m_ticket = 0;
    const auto answered = std::make_shared<bool>(false);
    const ImageLoader::Ticket ticket =
        ImageLoader::shared().load(url, this, [self, url, size, answered](const QImage &image) {
            *answered = true;
            if (!self || self->m_url != url)
                return;
            self->m_ticket = 0;
            if (image.isNull()) {
                // A new decode that failed keeps what is shown; a first load shows the failure.
                if (self->m_image.isNull()) {
                    self->m_failed = true;
                    emit self->loadFailed();
                }
                return;
            }
            self->m_image = Image(image);
            self->m_decodedFor = size;
            self->m_scaled = QPixmap();
            self->reportHeldBytes();
            self->update();
        }, size.isEmpty() ? QSize() : size, fit);
    // Answered at once (from the cache, or refused) when no ticket is left.
    if (ticket != 0 && !*answered && m_url == url)
        m_ticket = ticket;
}

void ImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_url.isEmpty() && !m_failed && (!m_image.isNull() || m_ticket != 0))
        m_resizeSettle.start();
}

void ImageView::reloadIfSizeChanged()
{
    if (m_url.isEmpty() || m_failed || m_image.isNull())
        return;
    const QSize now = decodeSize();
    if (now.isEmpty())
        return;
    const QSize was = m_decodedFor;
    const bool grown = was.isEmpty() || now.width() > was.width() * kGrowth || now.height() > was.height() * kGrowth;
    const bool shrunk = !was.isEmpty() && now.width() < was.width() * kShrink && now.height() < was.height() * kShrink;
    if (!grown && !shrunk)
        return;
    cancelLoad();
    startLoad();
}

QRectF ImageView::drawRect() const
{
    const QRectF bounds(rect());
    if (m_contentMode == ContentMode::ScaleToFill || m_image.isNull())
        return bounds;
    const QSizeF source = m_image.size();
    if (source.isEmpty())
        return bounds;
    const QSizeF fitted = m_contentMode == ContentMode::Center ? source
                          : source.scaled(bounds.size(), m_contentMode == ContentMode::ScaleAspectFit
                                                             ? Qt::KeepAspectRatio
                                                             : Qt::KeepAspectRatioByExpanding);
    return QRectF(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    if (m_image.hasCaps() || m_contentMode == ContentMode::ScaleToFill) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_image.drawInRect(painter, QRectF(rect()));
        return;
    }
    // An image from an address arrives decoded at about its size on the screen; any image is
    // scaled smoothly once for its place and is then only copied. A photo shown larger than it
    // is (zoomed in, until the larger decode arrives) is drawn scaled each time.
    const QRectF target = drawRect();
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QRect device(std::lround(target.x() * ratio), std::lround(target.y() * ratio),
                       std::lround(target.width() * ratio), std::lround(target.height() * ratio));
    const QSize pixels = m_image.image().size();
    if (device.width() > pixels.width() || device.height() > pixels.height()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image.image());
        return;
    }
    if (device.size() == pixels) {
        painter.drawImage(target, m_image.image());
        return;
    }
    if (m_scaled.isNull() || m_scaledFor != device) {
        m_scaled = QPixmap::fromImage(
            m_image.image().scaled(device.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledFor = device;
        reportHeldBytes();
    }
    painter.drawPixmap(target.topLeft(), m_scaled);
}

} // namespace platform
