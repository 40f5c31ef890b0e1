#include "tests/detail_screens/DetailScreenHarness.h"

#include "core/detail/KVPlaneDetailTabSettings.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/tabs/photos/KVGalleryImageViewCell.h"
#include "detail/tabs/photos/KVImageScrollView.h"
#include "detail/tabs/photos/KVPlaneGalleryViewController.h"
#include "detail/tabs/photos/KVPlaneImageViewController.h"
#include "platform/foundation/HttpRequest.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/MouseDrag.h"
#include "ui/KVButton.h"
#include "ui/KVMapLabelOverlay.h"

#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace korvane::test;

namespace {

constexpr int kPhotosTab = 6;

// A photo that is refused as too large, served on loopback by the test on a port of its own, which
// counts its requests: a reply that announces a body over the download limit, or a small file
// whose header gives more pixels than may be decoded whole (a format that cannot be read scaled
// down).
class OversizedPhoto
{
public:
    enum class Kind { Body, Pixels };

    explicit OversizedPhoto(Kind kind)
    {
        m_server.Get("/photo", [this, kind](const httplib::Request &, httplib::Response &res) {
            ++m_requests;
            if (kind == Kind::Pixels) {
                res.set_content("P6\n8000 8000\n255\n" + std::string(1024, '\0'), "image/x-portable-pixmap");
                return;
            }
            // The body is sent as it would be until the client hangs up (it stops at the length
            // announced); a client that read on would not get more than 1 MB of it.
            const auto announced = size_t(platform::defaultMaxBodySize(platform::HttpReplyKind::Data)) + 1;
            res.set_content_provider(announced, "image/png", [](size_t offset, size_t, httplib::DataSink &sink) {
                const std::string chunk(64 * 1024, '\0');
                return offset < 1024 * 1024 && sink.write(chunk.data(), chunk.size());
            });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~OversizedPhoto()
    {
        m_server.stop();
        m_thread.join();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/photo").arg(m_port); }
    int requests() const { return m_requests; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_requests{0};
};

class PhotosTabTest : public DetailScreenHarness
{
protected:
    void SetUp() override
    {
        DetailScreenHarness::SetUp();
        platform::ScrollView::setAnimationsEnabled(false);
    }
    void TearDown() override
    {
        delete viewerNavigation;
        platform::ScrollView::setAnimationsEnabled(true);
        DetailScreenHarness::TearDown();
    }

    KVPlaneGalleryViewController *gallery()
    {
        return dynamic_cast<KVPlaneGalleryViewController *>(screen->allControllers().value(kPhotosTab).data());
    }

    // Opens the detail screen of an aircraft with that many photos and shows its Photos tab at
    // the width.
    KVPlaneGalleryViewController *openGallery(int photos, int width = 320)
    {
        open(findPlane([photos](const QJsonObject &, const QJsonArray &list) { return list.size() == photos; }),
             false);
        KVPlaneGalleryViewController *tab = gallery();
        if (!tab)
            return nullptr;
        tab->view()->resize(width, 480);
        tab->view()->show();
        QCoreApplication::processEvents();
        return tab;
    }

    // Full-size photo addresses of the simulator, gathered over several aircraft.
    QStringList photoAddresses(int count)
    {
        QStringList out;
        httplib::Client client("127.0.0.1", server->port());
        for (auto it = planes.begin(); it != planes.end() && out.size() < count; ++it) {
            const FeedRow row = rowOf(it.key(), it.value().toArray());
            auto res = client.Get("/queryphoneJSON.php?querytext=" + QUrl::toPercentEncoding(row.planeReg).toStdString());
            if (!res)
                continue;
            for (const QJsonValue &entry : QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).array())
                if (out.size() < count)
                    out.append(entry.toObject().value("URL").toString());
        }
        return out;
    }

    // The viewer on the addresses at the position, in its navigation controller, shown at the size.
    KVPlaneImageViewController *openViewer(const QStringList &photos, int index, QSize size = QSize(320, 480))
    {
        auto *viewer = new KVPlaneImageViewController(photos, index);
        viewerNavigation = new platform::NavigationController(viewer);
        QWidget *v = viewerNavigation->view();
        v->resize(size);
        v->show();
        viewerNavigation->viewWillAppear(false);
        viewerNavigation->viewDidAppear(false);
        QCoreApplication::processEvents();
        return viewer;
    }

    static QList<int> pagesWithPhotos(KVPlaneImageViewController *viewer)
    {
        QList<int> out;
        for (int i = 0; i < viewer->gallery().size(); ++i) {
            platform::ImageView *image = viewer->page(i)->imageView();
            if (image->isLoading() || !image->image().isNull())
                out.append(i);
        }
        return out;
    }

    int photoRequests(const QString &address)
    {
        const QUrl url(address);
        const std::string target = (url.path() + "?" + url.query(QUrl::FullyEncoded)).toStdString();
        int n = 0;
        for (const auto &r : server->recentRequests())
            n += r.target == target;
        return n;
    }

    void saveArtifact(QWidget *widget, const QString &name)
    {
        const QString path = QDir(artifactsDir()).filePath(name);
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }

    platform::NavigationController *viewerNavigation = nullptr;
};

TEST_F(PhotosTabTest, GridPlacesOneThumbnailPerPhoto)
{
    const struct
    {
        int photos;
        int width;
        QList<QPoint> places;
        double inset;
        double hint;
    } cases[] = {
        {0, 320, {}, 0, 0},
        {1, 320, {{10, 10}}, 77.5, 1},
        {3, 320, {{10, 10}, {165, 10}, {10, 165}}, 0, 1},
        {4, 480, {{10, 10}, {165, 10}, {320, 10}, {10, 165}}, 2.5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.photos);
        KVPlaneGalleryViewController *tab = openGallery(c.photos, c.width);
        ASSERT_TRUE(tab);
        ASSERT_EQ(tab->cells().size(), c.places.size());
        for (int i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(tab->cells()[i]->geometry(), QRect(c.places[i], QSize(145, 145))) << i;
            EXPECT_EQ(tab->cells()[i]->tag(), i);
        }
        EXPECT_EQ(platform::alpha(tab->overlayLabel()), c.hint);
        EXPECT_EQ(tab->scrollView()->contentInset().left, c.inset);
        if (!c.places.isEmpty()) {
            const int rows = (c.places.size() + (c.width == 480 ? 2 : 1)) / (c.width == 480 ? 3 : 2);
            EXPECT_EQ(tab->scrollView()->contentSize().height(), 10 + (rows - 1) * 155 + 145 + 10);
            EXPECT_EQ(tab->scrollView()->contentOffset().x(), -c.inset) << "the grid rests centred";
        }
        delete screen;
        screen = nullptr;
    }
}

TEST_F(PhotosTabTest, GridFollowsTheViewWidthAndTheThumbnailsLoad)
{
    KVPlaneGalleryViewController *tab = openGallery(4);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(spinUntil([&] {
        for (auto *cell : tab->cells())
            if (cell->imageView()->image().isNull())
                return false;
        return true;
    }, 5000));
    EXPECT_EQ(tab->cells()[2]->pos(), QPoint(10, 165));
    screenshot(kPhotosTab, "photos-grid.png");
    tab->view()->resize(480, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->cells()[2]->pos(), QPoint(320, 10));
    EXPECT_EQ(tab->cells()[3]->pos(), QPoint(10, 165));
}

TEST_F(PhotosTabTest, ANewPhotoListRebuildsTheGrid)
{
    KVPlaneGalleryViewController *tab = openGallery(3);
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->cells().size(), 3);
    // The list request answers again, now with nothing.
    const_cast<KVPlaneDetailModel &>(screen->model()).processImages(std::nullopt);
    platform::NotificationCenter::defaultCenter().post(KVPlaneDetailViewController::kImagesUpdated);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->cells().isEmpty());
    EXPECT_TRUE(tab->scrollView()->contentView()->findChildren<KVGalleryImageViewCell *>().isEmpty());
    EXPECT_EQ(platform::alpha(tab->overlayLabel()), 0);
}

TEST_F(PhotosTabTest, AGalleryShownBeforeItsListFillsAndShowsItsHintWhenTheListArrives)
{
    // Photos is the saved tab, so the gallery is shown while the photo list is still on the way.
    auto &defaults = platform::UserDefaults::standard();
    defaults.setObject(QVariantList{"Photos"}, KVPlaneDetailTabSettings::kOrderKey);
    defaults.setInteger(0, KVPlaneDetailTabSettings::kSelectedKey);
    const FeedRow row = findPlane([](const QJsonObject &, const QJsonArray &list) { return list.size() == 3; });
    feedsim::FaultSpec slow;
    slow.delayMs = 1500;
    server->setFault(feedsim::Endpoint::PhotoList, slow);
    plane = QUILPlane::create(row);
    screen = new KVPlaneDetailViewController(plane);
    useMapEngine(engine);
    screen->view()->resize(390, 700);
    screen->view()->show();
    KVPlaneGalleryViewController *tab = gallery();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(spinUntil([&] { return tab->isViewLoaded() && tab->view()->isVisible(); }));
    ASSERT_EQ(screen->model().photoState(), KVPlaneDetailModel::PhotoState::Loading);
    EXPECT_TRUE(tab->cells().isEmpty());
    EXPECT_EQ(platform::alpha(tab->overlayLabel()), 0) << "no hint before the list";

    ASSERT_TRUE(spinUntil([&] { return tab->cells().size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::alpha(tab->overlayLabel()), 1);
    const QRect hint = tab->overlayLabel()->geometry();
    EXPECT_NEAR(hint.center().x(), tab->view()->width() / 2.0, 1.0);
    EXPECT_EQ(hint.bottom() + 1, tab->view()->height() - 9) << "the hint sits at the bottom";
    EXPECT_TRUE(tab->overlayLabel()->isVisible());
    EXPECT_EQ(tab->cells()[1]->geometry(), QRect(165, 10, 145, 145));
    server->clearFaults();

    // From no photos to three: the grid and the hint come back.
    auto &model = const_cast<KVPlaneDetailModel &>(screen->model());
    const struct
    {
        QJsonArray list;
        int cells;
        double hint;
    } steps[] = {
        {QJsonArray{}, 0, 0},
        {QJsonArray{QJsonObject{{"THUMBNAILPATH", "http://127.0.0.1:1/t0"}, {"URL", "http://127.0.0.1:1/p0"}},
                    QJsonObject{{"THUMBNAILPATH", "http://127.0.0.1:1/t1"}, {"URL", "http://127.0.0.1:1/p1"}},
                    QJsonObject{{"THUMBNAILPATH", "http://127.0.0.1:1/t2"}, {"URL", "http://127.0.0.1:1/p2"}}},
         3, 1},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.cells);
        model.processImages(QJsonValue(step.list));
        platform::NotificationCenter::defaultCenter().post(KVPlaneDetailViewController::kImagesUpdated);
        QCoreApplication::processEvents();
        EXPECT_EQ(tab->cells().size(), step.cells);
        EXPECT_EQ(platform::alpha(tab->overlayLabel()), step.hint);
    }
    screenshot(kPhotosTab, "photos-after-late-list.png");
}

TEST_F(PhotosTabTest, TheGalleryButtonsPushTheGridOfThisAircraft)
{
    open(findPlane([](const QJsonObject &, const QJsonArray &list) { return list.size() == 2; }), false);
    for (int builtIndex : {0, 1}) { // Overview and Aircraft
        SCOPED_TRACE(builtIndex);
        auto *cell = cellOf<KVPlaneOverviewImageViewCell>(builtIndex, 0);
        ASSERT_NE(cell, nullptr);
        cell->galleryButton()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
        platform::NavigationController *navigation = screen->allControllers()[builtIndex]->navigationController();
        auto *pushed = dynamic_cast<KVPlaneGalleryViewController *>(navigation->topViewController());
        ASSERT_NE(pushed, nullptr);
        EXPECT_EQ(pushed->detailController(), screen);
        pushed->view(); // a tab not on screen loads the pushed screen when shown
        EXPECT_EQ(pushed->cells().size(), 2);
        navigation->popViewController(false);
    }
}

// Opening the detail screen, a second tab with the photo row and the Photos screen fetches each
// photo once, although the photo rows and the grid ask for them at their own sizes while the
// first answers are still on the way (a slow photo host).
TEST_F(PhotosTabTest, TheDetailScreenAndItsPhotosFetchEachPhotoOnce)
{
    for (const int width : {390, 1024}) {
        SCOPED_TRACE(width);
        platform::ImageLoader::shared().clearCache();
        feedsim::FaultSpec slow;
        slow.delayMs = 1500;
        server->setFault(feedsim::Endpoint::Photo, slow);
        open(findPlane([](const QJsonObject &, const QJsonArray &list) { return list.size() == 3; }), false, width);
        auto *tabs = screen->tabBarController();
        for (int builtIndex : {0, 1}) { // the photo rows of Overview and Aircraft
            tabs->setSelectedIndex(builtIndex);
            QCoreApplication::processEvents();
        }
        tabs->setSelectedIndex(0);
        auto *row = cellOf<KVPlaneOverviewImageViewCell>(0, 0);
        ASSERT_NE(row, nullptr);
        row->galleryButton()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
        auto *grid = dynamic_cast<KVPlaneGalleryViewController *>(
            screen->allControllers()[0]->navigationController()->topViewController());
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(spinUntil([&] { return grid->isViewLoaded() && grid->view()->isVisible(); }));
        ASSERT_EQ(grid->cells().size(), 3);
        ASSERT_TRUE(spinUntil([&] {
            for (auto *cell : grid->cells())
                if (cell->imageView()->image().isNull())
                    return false;
            for (int builtIndex : {0, 1}) {
                auto *photoRow = cellOf<KVPlaneOverviewImageViewCell>(builtIndex, 0);
                if (!photoRow || photoRow->image().isNull())
                    return false;
            }
            return true;
        }));
        const QStringList addresses = screen->model().planeImages().mid(0, 1) + screen->model().planeThumbnailImages();
        ASSERT_EQ(addresses.size(), 4);
        for (const QString &address : addresses)
            EXPECT_EQ(photoRequests(address), 1) << address.toStdString();
        server->clearFaults();
        delete screen;
        screen = nullptr;
    }
}

TEST_F(PhotosTabTest, ATapOnAThumbnailOpensTheViewerThereAndOnlyWithinTheList)
{
    KVPlaneGalleryViewController *tab = openGallery(3);
    ASSERT_TRUE(tab);
    auto presented = [&]() -> KVPlaneImageViewController * {
        auto *nav = dynamic_cast<platform::NavigationController *>(
            tab->navigationController()->presentedViewController());
        return nav ? dynamic_cast<KVPlaneImageViewController *>(nav->topViewController()) : nullptr;
    };
    platform::ScrollView *grid = tab->scrollView();

    // Positions outside the full-size list open nothing.
    for (int position : {-1, 3, 99})
        tab->didSelectCellWithTag(position);
    EXPECT_EQ(presented(), nullptr);

    // A drag that starts on a thumbnail is no tap.
    mouseDrag(grid->contentView()->childAt(200, 60), QPoint(20, 40), QPoint(0, -50), 2, 30);
    EXPECT_EQ(presented(), nullptr);

    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(200, 60));
    KVPlaneImageViewController *viewer = presented();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->currentIndex(), 1);
    EXPECT_EQ(viewer->gallery(), screen->model().planeImages());
    EXPECT_EQ(viewer->title(), KVPlaneImageViewController::titleFor(1, 3));
    EXPECT_EQ(viewer->title(), QStringLiteral("Image 2 of 3"));

    // "Close" puts the viewer away and leaves the detail screen open.
    platform::BarButtonItem *close = viewer->navigationItem()->leftBarButtonItem();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->title(), platform::localized(QStringLiteral("Close")));
    close->trigger();
    EXPECT_TRUE(spinUntil([&] { return presented() == nullptr; }));
    EXPECT_EQ(tab->navigationController()->presentingViewController(), nullptr);
    EXPECT_TRUE(screen->view()->isVisible());
}

TEST_F(PhotosTabTest, TheViewerOpensFromTheGridLaidOutForItsSizeAndFollowsIt)
{
    KVPlaneGalleryViewController *tab = openGallery(3, 390);
    ASSERT_TRUE(tab);
    // The Photos tab chosen in the screen's tab bar, the screen shown as the window.
    auto *tabs = screen->tabBarController();
    const auto controllers = tabs->viewControllers();
    for (int i = 0; i < controllers.size(); ++i)
        if (controllers[i]->childViewControllers().value(0) == tab)
            tabs->setSelectedIndex(i);
    QWidget *host = tab->view()->window();
    host->resize(390, 844);
    host->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(tab->view()->isVisible());
    const struct
    {
        int tapped;
        QSize size; // the window's size once the viewer is open (none: as it opened)
    } cases[] = {{0, QSize()}, {2, QSize()}, {1, QSize(768, 1024)}, {0, QSize(900, 600)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tapped << " " << c.size.width());
        host->resize(390, 844);
        QCoreApplication::processEvents();
        tab->didSelectCellWithTag(c.tapped);
        auto *nav = dynamic_cast<platform::NavigationController *>(tab->navigationController()->presentedViewController());
        ASSERT_TRUE(nav);
        auto *viewer = dynamic_cast<KVPlaneImageViewController *>(nav->topViewController());
        ASSERT_TRUE(viewer);
        QWidget *window = nav->view()->parentWidget();
        ASSERT_TRUE(window);
        ASSERT_TRUE(spinUntil([&] { return nav->view()->geometry() == window->rect(); }));
        if (c.size.isValid()) {
            window->resize(c.size);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(spinUntil([&] { return !viewer->page(c.tapped)->imageView()->image().isNull(); }));
        QCoreApplication::processEvents();
        platform::ScrollView *pager = viewer->scrollView();
        // The pager fills the viewer, every page is one pager wide, and the tapped photo is in view.
        EXPECT_EQ(pager->geometry(), viewer->view()->rect());
        const int w = pager->width(), h = pager->height();
        EXPECT_GT(w, 0);
        EXPECT_EQ(pager->contentSize(), QSizeF(3.0 * w, h));
        EXPECT_EQ(pager->contentOffset(), QPointF(double(c.tapped) * w, 0));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(viewer->page(i)->geometry(), QRect(i * w, 0, w, h)) << i;
        // The photo is fitted into its page and centred.
        KVImageScrollView *page = viewer->page(c.tapped);
        EXPECT_EQ(page->zoomScale(), 1);
        EXPECT_EQ(page->contentOffset(), QPointF(0, 0));
        EXPECT_EQ(page->imageView()->geometry(), QRect(0, 0, w, h));
        const QRect inPager(page->mapTo(viewer->view(), QPoint(0, 0)), page->size());
        EXPECT_EQ(inPager, viewer->view()->rect()) << "the page shown covers the viewer";
        if (c.tapped == 1 && c.size.isValid())
            saveArtifact(nav->view(), "photos-viewer-opened-tablet.png");
        if (c.tapped == 0 && !c.size.isValid())
            saveArtifact(nav->view(), "photos-viewer-opened-phone.png");
        tab->navigationController()->dismissViewController(false);
        ASSERT_TRUE(spinUntil([&] { return tab->navigationController()->presentedViewController() == nullptr; }));
    }
}

TEST_F(PhotosTabTest, TheViewerLoadsTheShownPhotoAndItsNeighboursOnce)
{
    const QStringList photos = photoAddresses(7);
    ASSERT_EQ(photos.size(), 7);
    server->clearRecentRequests();
    KVPlaneImageViewController *viewer = openViewer(photos, 0);
    EXPECT_EQ(pagesWithPhotos(viewer), (QList<int>{0, 1}));

    const struct
    {
        int page;
        QList<int> held;
    } steps[] = {
        {1, {0, 1, 2}},
        {2, {1, 2, 3}},
        {5, {4, 5, 6}},
        {6, {5, 6}},
        {5, {4, 5, 6}},
    };
    platform::ScrollView *pager = viewer->scrollView();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.page);
        pager->setContentOffset(QPointF(320.0 * step.page, 0));
        viewer->scrollViewDidEndDecelerating(pager);
        EXPECT_EQ(viewer->currentIndex(), step.page);
        EXPECT_EQ(viewer->title(), KVPlaneImageViewController::titleFor(step.page, 7));
        EXPECT_EQ(pagesWithPhotos(viewer), step.held);
        // Let the held photos arrive before turning on, as a reader would: a page dropped
        // while its photo is still on the way cancels the request, which may not have been
        // sent yet on a slow machine.
        ASSERT_TRUE(spinUntil(
            [&] {
                for (int page : step.held)
                    if (viewer->page(page)->imageView()->image().isNull())
                        return false;
                return true;
            },
            5000));
    }
    // Photos 0 to 3 were each fetched once; the loader's cache answered the way back to 5.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(photoRequests(photos[i]), 1) << i;
}

TEST_F(PhotosTabTest, DraggingTurnsPagesAndTheTitle)
{
    const QStringList photos = photoAddresses(4);
    KVPlaneImageViewController *viewer = openViewer(photos, 0);
    KVImageScrollView *first = viewer->page(0);
    // The drag starts on the unzoomed photo, which hands it to the pager.
    mouseDrag(first, QPoint(250, 200), QPoint(-200, 5), 10, 30);
    EXPECT_EQ(viewer->scrollView()->contentOffset(), QPointF(320, 0));
    EXPECT_EQ(viewer->currentIndex(), 1);
    EXPECT_EQ(viewer->title(), QStringLiteral("Image 2 of 4"));
    EXPECT_EQ(pagesWithPhotos(viewer), (QList<int>{0, 1, 2}));
    // The wheel turns the next page (an unzoomed page passes the wheel on to the pager).
    QWheelEvent wheel(QPointF(160, 200), viewer->scrollView()->mapToGlobal(QPointF(160, 200)), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewer->page(1), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    QCoreApplication::sendEvent(viewer->scrollView(), &wheel);
    EXPECT_EQ(viewer->currentIndex(), 2);
    EXPECT_EQ(pagesWithPhotos(viewer), (QList<int>{1, 2, 3}));
}

TEST_F(PhotosTabTest, APageIndexIsNeverTakenFromAZeroWidth)
{
    const QStringList photos = photoAddresses(5);
    KVPlaneImageViewController *viewer = openViewer(photos, 3);
    EXPECT_EQ(viewer->currentIndex(), 3);
    viewer->view()->resize(0, 480);
    QCoreApplication::processEvents();
    viewer->scrollViewDidEndDecelerating(viewer->scrollView());
    viewer->willRotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft, 0);
    EXPECT_EQ(viewer->currentIndex(), 3);
    EXPECT_EQ(viewer->title(), QStringLiteral("Image 4 of 5"));
    // Back at a width the same photo is in view.
    viewer->view()->resize(320, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->scrollView()->contentOffset(), QPointF(960, 0));
}

TEST_F(PhotosTabTest, TurningTheViewerKeepsThePhotoInView)
{
    const QStringList photos = photoAddresses(6);
    KVPlaneImageViewController *viewer = openViewer(photos, 4);
    platform::ScrollView *pager = viewer->scrollView();
    EXPECT_EQ(pager->contentOffset(), QPointF(4 * 320, 0));
    viewer->view()->resize(480, 320);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->currentIndex(), 4);
    EXPECT_EQ(pager->contentOffset(), QPointF(4 * 480, 0));
    EXPECT_EQ(pager->contentSize(), QSizeF(6 * 480, pager->height()));
    EXPECT_EQ(viewer->page(4)->geometry(), QRect(4 * 480, 0, 480, pager->height()));
}

TEST_F(PhotosTabTest, ADoubleClickZoomsToTheThirdAroundItAndBack)
{
    const QStringList photos = photoAddresses(2);
    KVPlaneImageViewController *viewer = openViewer(photos, 0);
    KVImageScrollView *page = viewer->page(0);
    const QSize size = page->size();
    // Near the right edge: the zoomed rectangle ends at the page's right edge.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(size.width() - 5, size.height() / 2));
    QTest::mouseDClick(page, Qt::LeftButton, {}, QPoint(size.width() - 5, size.height() / 2));
    EXPECT_TRUE(page->isZoomed());
    EXPECT_EQ(page->zoomScale(), 3);
    EXPECT_NEAR(page->contentOffset().x() + size.width(), page->contentSize().width(), 1e-6);
    EXPECT_NEAR(page->contentOffset().y(), size.height(), 1.0) << "the middle third of the height";
    EXPECT_FALSE(page->tapTimer() && page->tapTimer()->isValid()) << "the double click cancels the single tap";
    QTest::mouseDClick(page, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(page->isZoomed());
    EXPECT_EQ(page->zoomScale(), 1);
    EXPECT_EQ(page->contentOffset(), QPointF(0, 0));

    // Ctrl and the wheel stop at 3x and at 1x; the zoom state follows.
    auto wheel = [&](int delta, int times) {
        for (int i = 0; i < times; ++i) {
            QWheelEvent event(QPointF(100, 100), page->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, delta),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(page, &event);
        }
    };
    wheel(120, 12);
    EXPECT_EQ(page->zoomScale(), 3);
    EXPECT_TRUE(page->isZoomed());
    wheel(-120, 12);
    EXPECT_EQ(page->zoomScale(), 1);
    EXPECT_FALSE(page->isZoomed());
}

TEST_F(PhotosTabTest, ASingleClickShowsThePhotoAlone)
{
    const QStringList photos = photoAddresses(2);
    KVPlaneImageViewController *viewer = openViewer(photos, 0);
    KVImageScrollView *page = viewer->page(0);
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(page->tapTimer() && page->tapTimer()->isValid());
    EXPECT_FALSE(viewer->isFullscreen());
    page->tapTimer()->fire();
    EXPECT_TRUE(viewer->isFullscreen());
    EXPECT_TRUE(viewerNavigation->isNavigationBarHidden());
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(100, 100));
    page->tapTimer()->fire();
    EXPECT_FALSE(viewerNavigation->isNavigationBarHidden());
}

TEST_F(PhotosTabTest, OnlyWebAddressesAreLoaded)
{
    QStringList photos = photoAddresses(1);
    photos << QStringLiteral("file:///etc/passwd") << QStringLiteral("javascript:alert(1)");
    server->clearRecentRequests();
    KVPlaneImageViewController *viewer = openViewer(photos, 1);
    EXPECT_EQ(pagesWithPhotos(viewer), (QList<int>{0}));
    EXPECT_TRUE(viewer->page(1)->imageView()->imageURL().isEmpty());
    EXPECT_TRUE(viewer->page(2)->imageView()->imageURL().isEmpty());
    // A position outside the list opens the first photo.
    KVPlaneImageViewController outside(photos, 7);
    EXPECT_EQ(outside.currentIndex(), 0);
}

TEST_F(PhotosTabTest, APhotoThatCannotBeLoadedSaysSoOnItsPage)
{
    const QStringList photos = photoAddresses(2);
    ASSERT_EQ(photos.size(), 2);
    const struct
    {
        const char *name;
        feedsim::FaultSpec fault;
    } cases[] = {
        {"500", [] { feedsim::FaultSpec s; s.status = 500; return s; }()},
        {"not an image", [] { feedsim::FaultSpec s; s.nonJson = true; return s; }()},
        {"empty", [] { feedsim::FaultSpec s; s.empty = true; return s; }()},
        {"close", [] { feedsim::FaultSpec s; s.close = true; return s; }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::ImageLoader::shared().clearCache();
        server->setFault(feedsim::Endpoint::Photo, c.fault);
        KVPlaneImageViewController *viewer = openViewer(photos, 0);
        KVImageScrollView *page = viewer->page(0);
        ASSERT_TRUE(spinUntil([&] { return page->imageView()->hasLoadFailed(); }));
        EXPECT_TRUE(page->imageView()->image().isNull());
        EXPECT_TRUE(page->failureLabel()->isVisible());
        EXPECT_EQ(page->failureLabel()->text(), QStringLiteral("Could not load this photo."));
        EXPECT_TRUE(page->rect().contains(page->failureLabel()->geometry()));
        if (std::string(c.name) == "500")
            saveArtifact(viewerNavigation->view(), "photos-viewer-failed.png");
        // Back on the page after the service has recovered, the photo loads and the notice goes.
        server->clearFaults();
        viewer->scrollView()->setContentOffset(QPointF(320.0 * 1, 0));
        viewer->scrollViewDidEndDecelerating(viewer->scrollView());
        page->imageView()->setImage(platform::Image());
        viewer->scrollView()->setContentOffset(QPointF(0, 0));
        viewer->scrollViewDidEndDecelerating(viewer->scrollView());
        EXPECT_FALSE(page->failureLabel()->isVisible());
        EXPECT_TRUE(spinUntil([&] { return !page->imageView()->image().isNull(); }));
        EXPECT_FALSE(page->failureLabel()->isVisible());
        delete viewerNavigation;
        viewerNavigation = nullptr;
    }
}

// A photo refused as too large is asked for once while the screens that show it live, however
// often they lay out, are shown again or rebuild: the grid of the Photos tab, the photo row of
// Overview and Aircraft and the viewer's pages. Each shows the failure.
TEST_F(PhotosTabTest, APhotoRefusedAsTooLargeIsAskedForOnce)
{
    expectWarning(QStringLiteral("over the limit of")); // the body announced too large
    expectWarning(QStringLiteral("exceeds the current allocation limit")); // Qt's image reader
    // Every request under way has ended and its reply has been handled.
    const auto quiet = [] {
        QCoreApplication::processEvents();
        return spinUntil([] { return platform::NetworkActivity::sharedInstance().count() == 0; });
    };
    using Kind = OversizedPhoto::Kind;
    for (const Kind kind : {Kind::Body, Kind::Pixels}) {
        SCOPED_TRACE(kind == Kind::Body ? "a body over the download limit" : "more pixels than may be decoded");
        platform::ImageLoader::shared().clearCache();
        open(findPlane([](const QJsonObject &, const QJsonArray &list) { return !list.isEmpty(); }), false);
        // Two photos and their thumbnails.
        std::vector<std::unique_ptr<OversizedPhoto>> photos;
        QJsonArray list;
        for (int i = 0; i < 2; ++i) {
            photos.push_back(std::make_unique<OversizedPhoto>(kind));
            photos.push_back(std::make_unique<OversizedPhoto>(kind));
            list.append(QJsonObject{{"URL", photos[photos.size() - 2]->url()}, {"THUMBNAILPATH", photos.back()->url()}});
        }
        const_cast<KVPlaneDetailModel &>(screen->model()).processImages(QJsonValue(list));
        platform::NotificationCenter::defaultCenter().post(KVPlaneDetailViewController::kImagesUpdated);

        auto *tabs = screen->tabBarController();
        for (int builtIndex : {0, 1}) { // the photo rows of Overview and Aircraft
            tabs->setSelectedIndex(builtIndex);
            QCoreApplication::processEvents();
        }
        KVPlaneGalleryViewController *tab = gallery();
        ASSERT_TRUE(tab);
        tab->view()->resize(320, 480);
        tab->view()->show();
        ASSERT_EQ(tab->cells().size(), 2);
        const auto allFailed = [tab] {
            for (auto *cell : tab->cells())
                if (!cell->imageView()->hasLoadFailed())
                    return false;
            return true;
        };
        ASSERT_TRUE(spinUntil(allFailed));

        // Laid out again at other widths, the tabs shown again, the list handed out again (the
        // grid is built anew): nothing is asked for again, and the grid shows the failure.
        for (int width : {480, 320, 768, 390}) {
            tab->view()->resize(width, 480);
            ASSERT_TRUE(quiet());
        }
        for (int builtIndex : {0, 1, 0}) {
            tabs->setSelectedIndex(builtIndex);
            ASSERT_TRUE(quiet());
        }
        for (int i = 0; i < 2; ++i) {
            platform::NotificationCenter::defaultCenter().post(KVPlaneDetailViewController::kImagesUpdated);
            ASSERT_TRUE(quiet());
        }
        ASSERT_EQ(tab->cells().size(), 2);
        EXPECT_TRUE(spinUntil(allFailed));

        // The viewer on the full-size photos, its pages turned and the view turned.
        KVPlaneImageViewController *viewer = openViewer(screen->model().planeImages(), 0);
        for (int page : {1, 0, 1, 0}) {
            viewer->scrollView()->setContentOffset(QPointF(viewer->scrollView()->width() * page, 0));
            viewer->scrollViewDidEndDecelerating(viewer->scrollView());
            ASSERT_TRUE(quiet());
        }
        viewerNavigation->view()->resize(480, 320);
        ASSERT_TRUE(quiet());
        EXPECT_TRUE(spinUntil([&] { return viewer->page(0)->imageView()->hasLoadFailed(); }));
        EXPECT_TRUE(viewer->page(0)->failureLabel()->isVisible());

        // Each address was fetched once. A reply cut short at the length it announces may reach
        // the server twice, as Qt's network stack sends a request again on a new connection when
        // the one it used closes under it; there the log line about the reply that was not read
        // counts the downloads.
        for (size_t i = 0; i < photos.size(); ++i) {
            SCOPED_TRACE(testing::Message() << (i % 2 ? "thumbnail " : "photo ") << i / 2);
            if (kind == Kind::Pixels) {
                EXPECT_EQ(photos[i]->requests(), 1);
                continue;
            }
            EXPECT_GE(photos[i]->requests(), 1);
            const QString notRead = QStringLiteral("Reply from %1 not read").arg(photos[i]->url());
            EXPECT_EQ(capturedLog().filter(notRead).size(), 1);
        }
        // Emptying the cache forgets the refusals: the next load asks again.
        platform::ImageLoader::shared().clearCache();
        const int before = photos[0]->requests();
        bool answered = false;
        QObject context;
        platform::ImageLoader::shared().load(QUrl(photos[0]->url()), &context, [&](const QImage &) { answered = true; });
        ASSERT_TRUE(spinUntil([&] { return answered; }));
        EXPECT_GT(photos[0]->requests(), before);
        delete viewerNavigation;
        viewerNavigation = nullptr;
        delete screen;
        screen = nullptr;
    }
}

// Loads of one photo while it is on its way share one download, whatever size each asks for:
// each caller gets its own size; a cancelled load (even the one that started the download, even
// before any other load joined it in the same turn, as a reused cell does) and one whose context
// is gone are not answered and stop nothing for the others; a failed download fails every load
// still waiting.
TEST_F(PhotosTabTest, LoadsOfAPhotoOnItsWayShareOneDownload)
{
    const QStringList photos = photoAddresses(2);
    ASSERT_EQ(photos.size(), 2);
    using Fit = platform::ImageLoader::Fit;
    enum class Leaves { No, CancelledAtOnce, Cancelled, ContextGone };
    const struct
    {
        QSize asked;
        Fit fit;
        Leaves leaves;
        QSize decoded; // of the 1024 x 768 photo
    } loads[] = {
        {QSize(512, 512), Fit::Within, Leaves::CancelledAtOnce, QSize()},
        {QSize(135, 135), Fit::Cover, Leaves::No, QSize(180, 135)},
        {QSize(512, 512), Fit::Within, Leaves::No, QSize(512, 384)},
        {QSize(160, 120), Fit::Within, Leaves::ContextGone, QSize()},
        {QSize(), Fit::Within, Leaves::No, QSize(1024, 768)},
        {QSize(300, 300), Fit::Cover, Leaves::Cancelled, QSize()},
    };
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed download" : "download");
        const QString photo = photos[fails ? 1 : 0];
        feedsim::FaultSpec slow;
        slow.delayMs = 300; // every load is asked for while the photo is on its way
        slow.status = fails ? 500 : 0;
        server->setFault(feedsim::Endpoint::Photo, slow);
        server->clearRecentRequests();
        platform::ImageLoader loader;
        QObject context;
        auto shortLived = std::make_unique<QObject>();
        std::vector<std::optional<QImage>> got(std::size(loads));
        std::vector<platform::ImageLoader::Ticket> tickets;
        for (size_t i = 0; i < std::size(loads); ++i) {
            const auto &l = loads[i];
            QObject *owner = l.leaves == Leaves::ContextGone ? shortLived.get() : &context;
            tickets.push_back(loader.load(QUrl(photo), owner, [&got, i](const QImage &image) { got[i] = image; },
                                          l.asked, l.fit));
            ASSERT_NE(tickets.back(), 0u);
            if (l.leaves == Leaves::CancelledAtOnce)
                loader.cancel(tickets.back());
        }
        for (size_t i = 0; i < std::size(loads); ++i)
            if (loads[i].leaves == Leaves::Cancelled)
                loader.cancel(tickets[i]);
        shortLived.reset();
        ASSERT_TRUE(spinUntil([&] {
            for (size_t i = 0; i < std::size(loads); ++i)
                if (loads[i].leaves == Leaves::No && !got[i])
                    return false;
            return true;
        }));
        QCoreApplication::processEvents();
        for (size_t i = 0; i < std::size(loads); ++i) {
            SCOPED_TRACE(i);
            if (loads[i].leaves != Leaves::No) {
                EXPECT_FALSE(got[i].has_value()) << "a load that left is not answered";
                continue;
            }
            ASSERT_TRUE(got[i].has_value());
            EXPECT_EQ(got[i]->size(), fails ? QSize(0, 0) : loads[i].decoded);
        }
        EXPECT_EQ(photoRequests(photo), 1);
        server->clearFaults();
    }
}

TEST_F(PhotosTabTest, HugePhotosAreDecodedAtTheirShownSizeWithinOneByteLimit)
{
    const QStringList photos = photoAddresses(4);
    ASSERT_EQ(photos.size(), 4);
    feedsim::FaultSpec huge;
    huge.huge = true;
    server->setFault(feedsim::Endpoint::Photo, huge);
    server->clearRecentRequests();
    using Fit = platform::ImageLoader::Fit;
    const qint64 kLimit = 12 * 1024 * 1024;
    platform::ImageLoader loader(kLimit);
    const struct
    {
        QSize asked;
        Fit fit;
        QSize decoded;
    } cases[] = {
        {QSize(135, 135), Fit::Cover, QSize(135, 135)},
        {QSize(390, 844), Fit::Within, QSize(390, 390)},
        {QSize(200, 100), Fit::Cover, QSize(200, 200)},
        {QSize(), Fit::Within, QSize(2048, 2048)},
        {QSize(8000, 8000), Fit::Within, QSize(2048, 2048)},
    };
    QObject context;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.width() << "x" << c.asked.height());
        QImage got;
        bool answered = false;
        loader.load(QUrl(photos[0]), &context, [&](const QImage &image) {
            got = image;
            answered = true;
        }, c.asked, c.fit);
        ASSERT_TRUE(spinUntil([&] { return answered; }, 20000));
        EXPECT_EQ(got.size(), c.decoded);
        EXPECT_LE(loader.cachedBytes() + loader.heldBytes(), kLimit);
    }
    // The photo was fetched once and decoded again from its kept bytes for every other size.
    EXPECT_EQ(photoRequests(photos[0]), 1);

    // Images held by views count with the cache: holding more leaves less cached.
    for (int i = 1; i < 4; ++i) {
        bool answered = false;
        loader.load(QUrl(photos[i]), &context, [&](const QImage &) { answered = true; }, QSize(1000, 1000));
        ASSERT_TRUE(spinUntil([&] { return answered; }, 20000));
        EXPECT_LE(loader.cachedBytes() + loader.heldBytes(), kLimit);
    }
    QObject holder;
    loader.setHeldBytes(&holder, 10 * 1024 * 1024);
    EXPECT_EQ(loader.heldBytes(), 10 * 1024 * 1024);
    EXPECT_LE(loader.cachedBytes(), kLimit - loader.heldBytes());
    {
        QObject shortLived;
        loader.setHeldBytes(&shortLived, 1024);
        EXPECT_EQ(loader.heldBytes(), 10 * 1024 * 1024 + 1024);
    }
    EXPECT_EQ(loader.heldBytes(), 10 * 1024 * 1024) << "a destroyed holder holds nothing";
    loader.setHeldBytes(&holder, 0);
    EXPECT_EQ(loader.heldBytes(), 0);

    // An image view asks for its own size and holds what it shows.
    platform::ImageView view;
    view.setContentMode(platform::ContentMode::ScaleAspectFill);
    view.resize(135, 135);
    view.show();
    view.setImageWithURL(QUrl(photos[1]));
    ASSERT_TRUE(spinUntil([&] { return !view.image().isNull(); }, 20000));
    EXPECT_EQ(view.image().image().size(), view.decodeSize());
    EXPECT_GE(platform::ImageLoader::shared().heldBytes(), view.image().image().sizeInBytes());
    // Grown much (a zoom), it is decoded again for the new size once the size settles.
    view.resize(405, 405);
    ASSERT_TRUE(spinUntil([&] { return view.image().image().size() == view.decodeSize(); }, 20000));
}

TEST_F(PhotosTabTest, ScreenshotOfTheViewer)
{
    const QStringList photos = photoAddresses(3);
    KVPlaneImageViewController *viewer = openViewer(photos, 1);
    ASSERT_TRUE(spinUntil([&] { return !viewer->page(1)->imageView()->image().isNull(); }));
    saveArtifact(viewerNavigation->view(), "photos-viewer.png");
    viewer->page(1)->zoomToRect(QRectF(80, 120, 320 / 3.0, 160), false);
    QCoreApplication::processEvents();
    saveArtifact(viewerNavigation->view(), "photos-viewer-zoomed.png");
}

} // namespace
