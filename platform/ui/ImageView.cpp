#include "platform/ui/ImageView.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace platform {

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageView::~ImageView()
{
    cancelLoad();
}

void ImageView::cancelLoad()
{
    if (m_ticket != 0)
        ImageLoader::shared().cancel(m_ticket);
    m_ticket = 0;
}

void ImageView::setImage(const Image &image)
{
    cancelLoad();
    m_url = QUrl();
    m_image = image;
    m_scaled = QPixmap();
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    m_scaled = QPixmap();
    update();
}

void ImageView::setImageWithURL(const QUrl &url)
{
    cancelLoad();
    m_url = url;
    m_image = Image();
    m_scaled = QPixmap();
    update();
    QPointer<ImageView> self(this);
    const ImageLoader::Ticket ticket = ImageLoader::shared().load(url, this, [self, url](const QImage &image) {
        if (!self || self->m_url != url)
            return;
        self->m_ticket = 0;
        self->m_image = Image(image);
        self->m_scaled = QPixmap();
        self->update();
    });
    // Answered at once (from the cache, or refused) when no ticket is left.
    if (ticket != 0 && m_url == url && m_image.isNull())
        m_ticket = ticket;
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
    // A photo shown smaller than it is gets scaled smoothly once for its place on the screen
    // and is then only copied; a photo shown larger (zoomed in) is drawn scaled each time.
    const QRectF target = drawRect();
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QRect device(std::lround(target.x() * ratio), std::lround(target.y() * ratio),
                       std::lround(target.width() * ratio), std::lround(target.height() * ratio));
    if (device.width() > m_image.image().width() || device.height() > m_image.image().height()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image.image());
        return;
    }
    if (m_scaled.isNull() || m_scaledFor != device) {
        m_scaled = QPixmap::fromImage(
            m_image.image().scaled(device.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledFor = device;
    }
    painter.drawPixmap(target.topLeft(), m_scaled);
}

} // namespace platform
