#pragma once

#include "detail/tabs/photos/KVGalleryImageViewCellDelegate.h"
#include "platform/foundation/DelegatePointer.h"

#include <QWidget>

namespace platform {
class ImageView;
}

// One thumbnail of the photo grid: the photo cropped to a square in a light 5 pt frame. A tap
// (handed on by the grid's scroll view, so never at the end of a drag) reports the thumbnail's
// position, its tag, to the delegate.
class KVGalleryImageViewCell : public QWidget
{
    Q_OBJECT

public:
    explicit KVGalleryImageViewCell(const QRect &frame, QWidget *parent = nullptr);
    ~KVGalleryImageViewCell() override;

    platform::ImageView *imageView() const { return m_imageView; }

    KVGalleryImageViewCellDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(KVGalleryImageViewCellDelegate *delegate) { m_delegate.reset(delegate); }

    // The thumbnail's position in the photo list.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Reports the tap to the delegate.
    void touchesEnded();

protected:
    bool event(QEvent *event) override;

private:
    platform::ImageView *m_imageView = nullptr;
    platform::DelegatePointer<KVGalleryImageViewCellDelegate> m_delegate;
    int m_tag = 0;
};
