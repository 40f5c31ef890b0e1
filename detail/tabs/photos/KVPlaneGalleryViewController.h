#pragma once

#include "detail/KVPlaneDetailBaseViewController.h"
#include "detail/tabs/photos/KVGalleryImageViewCell.h"
#include "detail/tabs/photos/KVGalleryImageViewCellDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ScrollView.h"
#include "ui/KVMapLabelOverlay.h"

#include <QList>
#include <QPointer>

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

    // The thumbnails, in photo list order.
    QList<KVGalleryImageViewCell *> cells() const;
    platform::ScrollView *scrollView() const { return m_scrollView; }
    KVMapLabelOverlay *overlayLabel() const { return m_overlayLabel; }

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    bool m_firstLoad = true;
    // The views go with the view, which a navigation stack may destroy before this screen.
    QList<QPointer<KVGalleryImageViewCell>> m_cells;
    QPointer<platform::ScrollView> m_scrollView;
    QPointer<KVMapLabelOverlay> m_overlayLabel;
    platform::ObserverToken m_imagesNotification;
};
