#pragma once

#include "detail/KVPlaneDetailBaseViewController.h"
#include "detail/tabs/photos/KVGalleryImageViewCellDelegate.h"
#include "platform/foundation/NotificationCenter.h"

#include <QList>
#include <QPointer>

class KVGalleryImageViewCell;
class KVMapLabelOverlay;
namespace platform {
class ScrollView;
}

// The Photos tab: a scrolling grid of square thumbnails of the aircraft's photos with the hint
// "Tap a photo to enlarge", rebuilt whenever the detail screen reports a new photo list. A
// tapped thumbnail opens the photo viewer on that photo.
class KVPlaneGalleryViewController : public KVPlaneDetailBaseViewController, public KVGalleryImageViewCellDelegate
{
    Q_OBJECT

public:
    static constexpr int kCellSize = 145;
    static constexpr int kCellPitch = 155;
    static constexpr int kMargin = 10;

    explicit KVPlaneGalleryViewController(QObject *parent = nullptr);
    ~KVPlaneGalleryViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void setup();
    // One thumbnail per photo of the detail screen's list, or nothing (and no hint) without one.
    void populateContents();
    // Rows of thumbnails as wide as the view allows, the grid centred.
    void layoutContents();
    void emptyContents();

    // Opens the viewer on the photo at the position; a position outside the photo list does
    // nothing.
    void didSelectCellWithTag(int position) override;

    const QList<KVGalleryImageViewCell *> &cells() const { return m_cells; }
    platform::ScrollView *scrollView() const { return m_scrollView; }
    KVMapLabelOverlay *overlayLabel() const { return m_overlayLabel; }

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    bool m_firstLoad = true;
    QList<KVGalleryImageViewCell *> m_cells;
    platform::ScrollView *m_scrollView = nullptr;
    KVMapLabelOverlay *m_overlayLabel = nullptr;
    platform::ObserverToken m_imagesNotification;
};
