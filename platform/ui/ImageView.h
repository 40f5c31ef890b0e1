#pragma once

#include "platform/graphics/ImageLoader.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIGeometry.h"

#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace platform {

// Shows one image in its bounds (stretched unless told otherwise). It takes no mouse input.
// It can load its image from a web address through the shared image loader, decoded at the
// size the view shows it (and decoded again when that size changes much); a new image or
// address cancels the load in progress. The bytes of the images it holds count against the
// loader's limit.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    const Image &image() const { return m_image; }
    // Shows the image (a null image shows nothing) and cancels a load in progress.
    void setImage(const Image &image);

    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // Starts loading the image at the address (http or https); it is shown once it has arrived,
    // nothing is shown until then. A failed load leaves the view empty and emits loadFailed().
    void setImageWithURL(const QUrl &url);
    // The address of the image being loaded or shown, empty after setImage().
    QUrl imageURL() const { return m_url; }
    bool isLoading() const { return m_ticket != 0; }
    // The last load from an address failed (no answer, or no image in it).
    bool hasLoadFailed() const { return m_failed; }

    // The size in pixels an image from an address is decoded for at the view's present size.
    QSize decodeSize() const;

signals:
    // A new image or address replaced what was shown (or the failure).
    void contentReset();
    void loadFailed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cancelLoad();
    void startLoad();
    void reloadIfSizeChanged();
    void reportHeldBytes();
    QRectF drawRect() const;

    Image m_image;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    QUrl m_url;
    ImageLoader::Ticket m_ticket = 0;
    bool m_failed = false;
    // The size the shown image was decoded for (empty for an image given with setImage()).
    QSize m_decodedFor;
    QTimer m_resizeSettle;
    // A fitted image drawn once at its size on the screen, kept while the size holds.
    QPixmap m_scaled;
    QRect m_scaledFor;
};

} // namespace platform
