/*
 * Builds the Photos tab as a scrolling grid of square thumbnails. setup creates the scroll view
 * and the bottom hint, populateContents makes one cell per entry of the detail model's thumbnail
 * list, and layoutContents flows the cells into rows that wrap at the view's width. The grid is
 * rebuilt whenever the detail screen posts its images-updated notification. It is laid out again
 * on each appearance and on each resize of the view seen by the event filter. A tapped cell
 * reports its tag, which is its thumbnail's position, and that opens a full-size viewer over the
 * full photo list.
 */
#include "detail/tabs/photos/KVPlaneGalleryViewController.h"

#include "detail/KVPlaneDetailViewController.h"
#include "detail/tabs/photos/KVGalleryImageViewCell.h"
#include "detail/tabs/photos/KVPlaneImageViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVMapLabelOverlay.h"

#include <QEvent>
#include <QUrl>

#include <algorithm>

KVPlaneGalleryViewController::KVPlaneGalleryViewController(QObject *parent) : KVPlaneDetailBaseViewController(parent)
{
}

KVPlaneGalleryViewController::~KVPlaneGalleryViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_imagesNotification);
    // The filter is only ever installed on a loaded view, so teardown touches the view only when
    // it exists.
    if (isViewLoaded())
        view()->removeEventFilter(this);
}

QList<KVGalleryImageViewCell *> KVPlaneGalleryViewController::cells() const
{
    QList<KVGalleryImageViewCell *> out;
    // Cells destroyed along with an earlier view leave null guarded pointers, and those are
    // skipped, so the result holds only live cells in tag order.
    for (const auto &cell : m_cells)
        if (cell)
            out.append(cell);
    return out;
}

void KVPlaneGalleryViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    setTitle(platform::localized(QStringLiteral("Photos")));
    // Pointers left over from a previous view refer to cells that went with it, so the list starts
    // empty for the new view.
    m_cells.clear();
    // The notification may arrive after this controller is gone, and the guarded pointer turns the
    // handler into a no-op then.
    QPointer<KVPlaneGalleryViewController> self(this);
    // The handler runs on the main queue, so the cells are rebuilt on the UI thread.
    m_imagesNotification = platform::NotificationCenter::defaultCenter().addObserver(
        KVPlaneDetailViewController::kImagesUpdated, platform::DispatchQueue::main(),
        [self](const platform::Notification &) {
            if (self)
                self->populateContents();
        },
        this);
    setup();
    if (m_firstLoad) {
        // Every change of the view's size lays the grid out again.
        view()->installEventFilter(this);
        m_firstLoad = false;
    }
}

void KVPlaneGalleryViewController::setup()
{
    QWidget *root = view();
    // The scroll view fills the root and, with flexible width and height, follows the root's size.
    m_scrollView = new platform::ScrollView(root);
    m_scrollView->setGeometry(root->rect());
    platform::setAutoresizingMask(m_scrollView,
                                  platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_scrollView->show();

    // The hint is 200 by 17 and sits 26 above the bottom edge; on a 320 by 480 view its top-left
    // corner is at (60, 454).
    m_overlayLabel = new KVMapLabelOverlay(QRect(root->width() / 2 - 100, root->height() - 26, 200, 17), root);
    platform::setAlpha(m_overlayLabel, 1);
    m_overlayLabel->setText(platform::localized(QStringLiteral("Tap a photo to enlarge")));
    m_overlayLabel->setImage(platform::Image::named(QStringLiteral("info-icon.png")));
    // The hint stays centred at the bottom when the view changes size.
    platform::setAutoresizingMask(m_overlayLabel, platform::AutoresizingFlexibleLeftMargin
                                                      | platform::AutoresizingFlexibleRightMargin
                                                      | platform::AutoresizingFlexibleTopMargin);
    m_overlayLabel->raise();
    // Any cells left from before are cleared, so the grid is built fresh.
    emptyContents();
    populateContents();
}

void KVPlaneGalleryViewController::viewDidAppear(bool animated)
{
    KVPlaneDetailBaseViewController::viewDidAppear(animated);
    layoutContents();
}

void KVPlaneGalleryViewController::populateContents()
{
    // Each rebuild deletes the previous cells first, so repeated notifications never stack
    // duplicate thumbnails.
    emptyContents();
    // Without the scroll view or the hint there is nowhere to place cells; this holds before setup
    // and after they were destroyed with the view.
    if (!m_scrollView || !m_overlayLabel)
        return;
    KVPlaneDetailViewController *detail = detailController();
    const QStringList full = detail ? detail->model().planeImages() : QStringList();
    const QStringList thumbnails = detail ? detail->model().planeThumbnailImages() : QStringList();
    // Cells are made only when the full-size list has entries, but their number comes from the
    // thumbnail list; a tag past the end of the full list is turned away in didSelectCellWithTag.
    if (!full.isEmpty()) {
        for (int i = 0; i < thumbnails.size(); ++i) {
            // Cells start without a parent; layoutContents adds each one to the scroll view's
            // content.
            auto *cell = new KVGalleryImageViewCell(QRect(0, 0, kCellSize, kCellSize));
            const QUrl url(thumbnails[i]);
            // A thumbnail whose address fails the web-address check stays an empty square, yet it
            // can still be tapped.
            if (platform::isAllowedWebUrl(url))
                cell->imageView()->setImageWithURL(url);
            cell->setTag(i);
            cell->setDelegate(this);
            m_cells.append(cell);
        }
        platform::setAlpha(m_overlayLabel, 1);
    } else {
        // With no photos the hint is hidden through alpha 0.
        platform::setAlpha(m_overlayLabel, 0);
    }
    layoutContents();
}

void KVPlaneGalleryViewController::layoutContents()
{
    const QList<KVGalleryImageViewCell *> placed = cells();
    if (placed.isEmpty() || !m_scrollView)
        return;
    const int viewWidth = view()->width();
    const int limit = viewWidth - kMargin;
    // Worked example on a 340-wide view, where the limit is 330: the first cell is placed at x 10,
    // the second at 165, and a third would end at 320 + 145 = 465 > 330, so it wraps to x 10, y
    // 165. widest ends at 320.
    int x = kMargin, y = kMargin, widest = 0;
    for (KVGalleryImageViewCell *cell : placed) {
        if (x + kCellSize > limit) {
            x = kMargin;
            y += kCellPitch;
        }
        cell->setGeometry(x, y, kCellSize, kCellSize);
        // A cell is added to the content only the first time; later layouts only move it.
        if (cell->parentWidget() != m_scrollView->contentView())
            m_scrollView->addSubview(cell);
        // x moves past the cell and its 10-point gap, so widest is the last right edge plus 10, a
        // margin to match the left one.
        x = cell->x() + kCellPitch;
        widest = std::max(widest, x);
    }
    // The height is the top of the last row, plus one cell, plus the bottom margin.
    m_scrollView->setContentSize(QSizeF(widest, y + kCellSize + kMargin));
    platform::EdgeInsets insets;
    // In the 340-wide example the 320-wide grid gets a left inset of (340 − 320) / 2 = 10.
    if (widest < viewWidth)
        insets.left = (viewWidth - widest) / 2.0;
    m_scrollView->setContentInset(insets);
    // A grid narrower than the view rests centred; a wider one keeps its scroll position.
    const QPointF low = m_scrollView->minimumContentOffset(), high = m_scrollView->maximumContentOffset();
    const QPointF at = m_scrollView->contentOffset();
    m_scrollView->setContentOffset(QPointF(widest < viewWidth ? low.x() : std::clamp(at.x(), low.x(), high.x()),
                                           std::clamp(at.y(), low.y(), high.y())));
}

void KVPlaneGalleryViewController::emptyContents()
{
    // For a cell already destroyed, data() is null and deleting null does nothing.
    for (const auto &cell : std::as_const(m_cells))
        delete cell.data();
    m_cells.clear();
}

void KVPlaneGalleryViewController::didSelectCellWithTag(int position)
{
    KVPlaneDetailViewController *detail = detailController();
    // Without the detail screen there is no photo list to open.
    if (!detail)
        return;
    const QStringList photos = detail->model().planeImages();
    // The thumbnail list and the full-size list come from one reply, but only a position of the
    // full-size list opens the viewer.
    if (position < 0 || position >= photos.size())
        return;
    auto *viewer = new KVPlaneImageViewController(photos, position);
    viewer->setContext(context());
    // The viewer gets its own navigation controller for its bar. It is presented from the
    // enclosing navigation controller when there is one, and otherwise from this screen.
    auto *navigation = new platform::NavigationController(viewer);
    platform::ViewController *presenter = navigationController();
    (presenter ? presenter : this)->presentViewController(navigation, true);
}

bool KVPlaneGalleryViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of this screen's own view trigger a relayout; every event still goes on to the
    // base filter.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutContents();
    return KVPlaneDetailBaseViewController::eventFilter(watched, event);
}
