#pragma once

#include "platform/graphics/ImageLoader.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIGeometry.h"

#include <QPixmap>
#include <QUrl>
#include <QWidget>

namespace platform {

// Shows one image in its bounds (stretched unless told otherwise). It takes no mouse input.
// It can load its image from a web address through the shared image loader; a new image or
// address cancels the load in progress.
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
    // nothing is shown until then. A failed load leaves the view empty.
    void setImageWithURL(const QUrl &url);
    // The address of the image being loaded or shown, empty after setImage().
    QUrl imageURL() const { return m_url; }
    bool isLoading() const { return m_ticket != 0; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void cancelLoad();
    QRectF drawRect() const;

    Image m_image;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    QUrl m_url;
    ImageLoader::Ticket m_ticket = 0;
    // A fitted image drawn once at its size on the screen, kept while the size holds.
    QPixmap m_scaled;
    QRect m_scaledFor;
};

} // namespace platform
