#pragma once

#include "detail/cells/KVDetailTableViewCell.h"
#include "platform/graphics/ImageLoader.h"

#include <QUrl>

class KVButton;
class KVMapWarningOverlay;
namespace platform {
class ActivityIndicatorView;
}

// The first photo of the aircraft over the checkerboard: a spinner while undecided, the photo
// with a "Gallery" button, or the no-photo banner.
class KVPlaneOverviewImageViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 140;
    // The least width a photo is decoded to cover.
    static constexpr int kDecodeWidth = 768;
    enum class State { Undecided, Photo, NoPhoto, Failed };

    explicit KVPlaneOverviewImageViewCell(const QRect &frame, QWidget *parent = nullptr);
    ~KVPlaneOverviewImageViewCell() override;

    static qreal height() { return kHeight; }

    // Starts loading the photo (cancelling an earlier one) and shows the Gallery button.
    void setImageURL(const QUrl &url);
    // The no-photo banner, the spinner stopped.
    void showNoImage();
    // The banner saying that the photo list could not be loaded, the spinner stopped.
    void showLoadFailure();
    static QString noImageText();
    static QString loadFailureText();

    State state() const { return m_state; }
    QUrl imageURL() const { return m_url; }
    const QImage &image() const { return m_image; }
    KVButton *galleryButton() const { return m_galleryButton; }
    KVMapWarningOverlay *warningOverlay() const { return m_warningOverlay; }
    platform::ActivityIndicatorView *activityIndicatorView() const { return m_spinner; }

    void prepareForReuse() override;
    void layoutSubviews() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class PhotoView;

    void cancelLoad();

    State m_state = State::Undecided;
    QUrl m_url;
    QImage m_image;
    platform::ImageLoader::Ticket m_ticket = 0;
    PhotoView *m_photo = nullptr;
    platform::ActivityIndicatorView *m_spinner = nullptr;
    QWidget *m_border = nullptr;
    KVMapWarningOverlay *m_warningOverlay = nullptr;
    KVButton *m_galleryButton = nullptr;
};
