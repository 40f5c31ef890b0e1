/*
 * Shows full-size photos as horizontal pages, one per address, in a paging scroll view, and keeps
 * the current position, the title and the loaded photos in step. viewDidLoad builds one page per
 * address at the view's size. viewWillAppear, and the view's resize and show events, place the
 * pages again for the present width and scroll to the current position. When scrolling stops, the
 * position is read back from the offset, loadImageAtIndex keeps only that page and its neighbours
 * loaded, and the title is rewritten. A single tap on any page toggles the navigation bar.
 */
#include "detail/tabs/photos/KVPlaneImageViewController.h"

#include "detail/tabs/photos/KVImageScrollView.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewSupport.h"

#include <QEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

KVPlaneImageViewController::KVPlaneImageViewController(const QStringList &gallery, int index, QObject *parent)
    : KVPlaneDetailBaseViewController(parent), m_gallery(gallery)
{
    // A position outside the list falls back to the first photo; index 9 in a 7-photo list opens
    // on photo 1.
    m_currentIndex = index >= 0 && index < int(gallery.size()) ? index : 0;
    updateTitle();
    // The pages are built with the list and the position known.
    view()->installEventFilter(this);
}

KVPlaneImageViewController::~KVPlaneImageViewController()
{
    if (isViewLoaded())
        view()->removeEventFilter(this);
}

QString KVPlaneImageViewController::titleFor(int index, int count)
{
    // The position is shown one-based: index 2 with count 7 gives "Image 3 of 7".
    return platform::format(QStringLiteral("%@ %d %@ %d"), platform::localized(QStringLiteral("Image")), index + 1,
                            platform::localized(QStringLiteral("of")), count);
}

void KVPlaneImageViewController::updateTitle()
{
    setTitle(titleFor(m_currentIndex, int(m_gallery.size())));
}

void KVPlaneImageViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    QWidget *root = view();
    const int w = root->width(), h = root->height();
    const int count = int(m_gallery.size());

    m_scrollView = new platform::ScrollView(root);
    m_scrollView->setGeometry(root->rect());
    m_scrollView->setDelegate(this);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setAlwaysBounceVertical(false);
    m_scrollView->setAlwaysBounceHorizontal(true);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setDirectionalLockEnabled(true);
    // The content is as wide as all pages together: 4 photos on a 320-wide view give 1280.
    m_scrollView->setContentSize(QSizeF(double(w) * count, h));
    m_scrollView->setAutoFillBackground(true);
    QPalette palette = m_scrollView->palette();
    palette.setColor(QPalette::Window, Qt::black);
    m_scrollView->setPalette(palette);
    // The pager follows the view's size from the view's resize (see eventFilter).

    for (int i = 0; i < count; ++i) {
        // Page i starts at x i·w, so a horizontal offset of i·w shows it.
        auto *page = new KVImageScrollView(QRect(i * w, 0, w, h));
        // alignSubviews() places every page for the pager's size; a size rule of the page's own
        // would be applied again when the hidden pager is first shown and blow the pages up.
        platform::setAutoresizingMask(page, platform::AutoresizingNone);
        // Every single tap flips the stored flag, hiding or showing the bar in turn.
        page->setSingleTapHandler([this] { toggleFullscreen(!m_isFullscreen); });
        m_scrollView->addSubview(page);
        m_pages.append(page);
    }
    // The photo at the starting position and its neighbours are requested before the view first
    // appears.
    loadImageAtIndex(m_currentIndex);
}

void KVPlaneImageViewController::viewWillAppear(bool animated)
{
    KVPlaneDetailBaseViewController::viewWillAppear(animated);
    if (!m_scrollView)
        return;
    // The view may have changed size since it loaded, so the pages are placed again before
    // scrolling to the position.
    alignSubviews();
    m_scrollView->setContentOffset(QPointF(double(m_scrollView->width()) * m_currentIndex, 0));
    // From here on the offset reflects the page shown, and eventFilter reads the position from it
    // only after this.
    m_offsetPlaced = true;
}

KVImageScrollView *KVPlaneImageViewController::page(int index) const
{
    // A page destroyed with its view yields null through data().
    return index >= 0 && index < m_pages.size() ? m_pages[index].data() : nullptr;
}

void KVPlaneImageViewController::loadImageAtIndex(int index)
{
    const int count = int(m_gallery.size());
    if (index < 0 || index >= count)
        return;
    // The window holds up to three pages: index 0 of 5 gives pages 0 to 1, index 4 gives 3 to 4,
    // and index 2 gives 1 to 3.
    const int first = std::max(index - 1, 0), last = std::min(index + 1, count - 1);
    for (int i = 0; i < count; ++i) {
        KVImageScrollView *pageView = page(i);
        if (!pageView)
            continue;
        platform::ImageView *imageView = pageView->imageView();
        if (i < first || i > last) {
            // Only the page shown and its neighbours hold a full-size photo.
            if (!imageView->image().isNull() || imageView->isLoading())
                imageView->setImage(platform::Image());
            continue;
        }
        const QUrl url(m_gallery[i]);
        // A page whose address fails the check stays blank.
        if (!platform::isAllowedWebUrl(url))
            continue;
        // A page that already holds a photo or a running load is left alone, so each photo in the
        // window is requested once.
        if (imageView->image().isNull() && !imageView->isLoading())
            imageView->setImageWithURL(url);
    }
}

void KVPlaneImageViewController::scrollViewDidEndDecelerating(platform::ScrollView *scrollView)
{
    const double pageWidth = scrollView->width();
    const int count = int(m_gallery.size());
    // Without a width there is no page to tell.
    if (pageWidth <= 0 || count == 0)
        return;
    const double x = scrollView->contentOffset().x();
    // The page width divided by count + 2 is a bias. With 5 photos 320 wide it is 320 / 7 ≈ 45.7:
    // offset 640 gives floor(1.86) + 1 = 2, offset 0 gives floor(−0.14) + 1 = 0, and any offset
    // more than 45.7 past a page's start already counts as the next page. The clamp absorbs a
    // bounce past either end.
    const int index = int(std::floor((x - pageWidth / (count + 2)) / pageWidth)) + 1;
    m_currentIndex = std::clamp(index, 0, count - 1);
    loadImageAtIndex(m_currentIndex);
    updateTitle();
}

void KVPlaneImageViewController::alignSubviews()
{
    if (!m_scrollView)
        return;
    const int w = m_scrollView->width(), h = m_scrollView->height();
    m_scrollView->setContentSize(QSizeF(double(w) * m_pages.size(), h));
    int i = 0;
    // Every subview of the scroll view is treated as a page and placed side by side in subview
    // order.
    for (QWidget *pageView : m_scrollView->subviews())
        pageView->setGeometry(i++ * w, 0, w, h);
}

void KVPlaneImageViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation, double)
{
    const double pageWidth = m_scrollView ? m_scrollView->width() : 0;
    if (pageWidth > 0 && !m_gallery.isEmpty())
        m_currentIndex = std::clamp(int(std::trunc(m_scrollView->contentOffset().x() / pageWidth)), 0,
                                    int(m_gallery.size()) - 1);
}

void KVPlaneImageViewController::willAnimateRotationToInterfaceOrientation()
{
    if (!m_scrollView)
        return;
    alignSubviews();
    // The stored position is scrolled to at the new page width.
    m_scrollView->setContentOffset(QPointF(double(m_currentIndex) * m_scrollView->width(), 0));
}

void KVPlaneImageViewController::toggleFullscreen(bool flag)
{
    m_isFullscreen = flag;
    // Without a navigation controller only the flag changes.
    if (platform::NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(flag);
}

bool KVPlaneImageViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scrollView && isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        // A change of the view's size is a turn of the device: the photo shown stays in view.
        const auto *resize = static_cast<QResizeEvent *>(event);
        // The offset still belongs to the old layout, so it is divided by the old width. Offset
        // 640 at old width 320 is page 2, which sits at offset 960 once the width is 480.
        const double oldWidth = resize->oldSize().width();
        // Before the viewer first appears the offset says nothing yet: the position stands.
        if (m_offsetPlaced && oldWidth > 0 && !m_gallery.isEmpty())
            m_currentIndex = std::clamp(int(std::trunc(m_scrollView->contentOffset().x() / oldWidth)), 0,
                                        int(m_gallery.size()) - 1);
        // The pager is given the view's new size before the pages are placed again for it.
        m_scrollView->setGeometry(view()->rect());
        willAnimateRotationToInterfaceOrientation();
    } else if (m_scrollView && isViewLoaded() && watched == view() && event->type() == QEvent::Show) {
        // Shown at whatever size it was given meanwhile: the pages are laid out for it, on the
        // photo of the present position.
        m_scrollView->setGeometry(view()->rect());
        willAnimateRotationToInterfaceOrientation();
    }
    return KVPlaneDetailBaseViewController::eventFilter(watched, event);
}
