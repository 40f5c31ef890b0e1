#pragma once

#include "detail/KVPlaneDetailBaseViewController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class KVImageScrollView;

// The photo viewer: the full-size photos side by side on pages as wide as the screen, paged
// by dragging or the wheel, titled "Image 3 of 7". The photo shown and its two neighbours are
// loaded; the photos of other pages are let go. A single click hides or shows the navigation
// bar.
class KVPlaneImageViewController : public KVPlaneDetailBaseViewController, public platform::ScrollViewDelegate
{
    Q_OBJECT

public:
    // The viewer of the photos at the addresses, showing the one at the position (a position
    // outside the list shows the first).
    KVPlaneImageViewController(const QStringList &gallery, int index, QObject *parent = nullptr);
    ~KVPlaneImageViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads the photo at the position and its neighbours (each once) and lets go of the photos
    // of the other pages. A position outside the list does nothing.
    void loadImageAtIndex(int index);
    // Every page at its place for the present width, the content as wide as all pages.
    void alignSubviews();
    void toggleFullscreen(bool flag);

    void scrollViewDidEndDecelerating(platform::ScrollView *scrollView) override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    // After the view has turned: the same photo at the new width.
    void willAnimateRotationToInterfaceOrientation();

    bool isFullscreen() const { return m_isFullscreen; }
    int currentIndex() const { return m_currentIndex; }
    const QStringList &gallery() const { return m_gallery; }
    platform::ScrollView *scrollView() const { return m_scrollView; }
    // The page of the position, or null.
    KVImageScrollView *page(int index) const;

    // The title for the position: "Image 3 of 7".
    static QString titleFor(int index, int count);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateTitle();

    bool m_isFullscreen = false;
    bool m_offsetPlaced = false;
    int m_currentIndex = 0;
    QStringList m_gallery;
    QPointer<platform::ScrollView> m_scrollView;
    QList<QPointer<KVImageScrollView>> m_pages;
};
