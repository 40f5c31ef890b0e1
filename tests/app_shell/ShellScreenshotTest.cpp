/*
 * Renders the application's styled window and its bar artwork to PNG files in the test artifacts
 * directory, checking a few sampled pixels of the first picture. The first test launches the
 * application delegate, pushes a screen carrying a toolbar, overlays and an open popover under a
 * navigation bar, grabs the window, then grabs it again with a text-input alert shown. The second
 * draws navigation bars in portrait and landscape and a tab bar laid out by hand from the shared
 * Appearance onto one sheet. Both set a screen scale of 2 and a system version and clear the image
 * cache before the delegate is made; grab draws at a ratio of 2 to match.
 */
#include "app/AppDelegate.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Window.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/ScreenshotSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/KVButton.h"
#include "ui/KVMapLabelOverlay.h"
#include "ui/KVMapWarningOverlay.h"
#include "ui/KVPopover.h"
#include "ui/KVPopoverItem.h"
#include "ui/KVToolbar.h"
#include "ui/KVToolbarItem.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using korvane::test::MapBackdrop;
using korvane::test::glyph;

// The pushed screen of the picture: the map with its toolbar, overlays and the open More menu.
class MapLikeScreen : public ViewController
{
public:
    // Builds a 390 by 800 view: the toolbar spans its full width at 44 high, and the count label
    // and button are placed from the bottom, the label's top at 800 - 30 = 770 and the button's at
    // 720.
    void loadView() override
    {
        auto *view = new MapBackdrop;
        view->resize(390, 800);
        setView(view);
        const char *titles[] = {"Search", "Filter", "Airports", "Settings", "More"};
        QList<KVToolbarItem *> items;
        // Item i gets glyph i in its normal and selected forms and an action that does nothing.
        for (int i = 0; i < 5; ++i)
            items << new KVToolbarItem(QString::fromLatin1(titles[i]), glyph(i, false), glyph(i, true), nullptr,
                                       [](Button *) {});
        toolbar = new KVToolbar(items, QRect(0, 0, view->width(), 44), view);
        count = new KVMapLabelOverlay(QRect(95, view->height() - 30, 200, 17), view);
        count->setText(QStringLiteral("128 of 2341 visible"));
        warning = new KVMapWarningOverlay(QRect(0, 520, 250, 33), view);
        warning->setText(QStringLiteral("Filter active: only aircraft that match your filter are shown"));
        button = new KVButton(view);
        button->setTitle(QStringLiteral("Create Alert"), ControlStateNormal);
        button->setGeometry(135, view->height() - 80, 120, 32);

        QList<KVPopoverItem *> menu;
        const char *names[][2] = {{"Current Alerts", "alert"}, {"Bookmark Location", "bookmark"},
                                  {"Aviation Charts", "charts"}, {"Refresh Map", "refresh"}};
        for (auto &n : names) {
            // Image names come from the second entry of each pair: "bookmark" gives
            // popover-bookmark-button-normal.png and popover-bookmark-button-highlighted.png.
            const QString base = QStringLiteral("popover-%1-button-").arg(QString::fromLatin1(n[1]));
            menu << new KVPopoverItem(QString::fromLatin1(n[0]), Image::named(base + QStringLiteral("normal.png")),
                                      Image::named(base + QStringLiteral("highlighted.png")), nullptr,
                                      [](Button *) {});
        }
        // The last toolbar item, More, is shown selected and the popover hangs from it.
        items.last()->setSelected(true);
        popover = new KVPopover(menu, 4, items.last(), this);
        // The popover's view is put under the map view, so rendering the window draws it.
        popover->view()->setParent(view);
    }

    // Kept so the test can reach the popover and the count label after the view loads.
    KVToolbar *toolbar = nullptr;
    KVMapLabelOverlay *count = nullptr;
    KVMapWarningOverlay *warning = nullptr;
    KVButton *button = nullptr;
    KVPopover *popover = nullptr;
};

// The image is twice the window's size with a device pixel ratio of 2, on white, so window point
// (x, y) is pixel (2x, 2y), as the checks below use.
QImage grab(QWidget *window)
{
    QImage shot(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::white);
    window->render(&shot);
    return shot;
}

// Creates the artifacts directory when it is not there; answers whether the image was written.
bool save(const QImage &image, const QString &name)
{
    QDir().mkpath(korvane::test::artifactsDir());
    return image.save(QDir(korvane::test::artifactsDir()).filePath(name));
}

} // namespace

TEST(ShellScreenshot, StyledWindowWithToolbarPopoverAndOverlays)
{
    korvane::test::ScopedFeedSim server;
    // The test stops if the feed simulator cannot start.
    ASSERT_TRUE(server.start());
    // Set before the delegate exists, together with clearing cached images.
    DeviceInfo::setScreenScale(2);
    DeviceInfo::setSystemVersion(QStringLiteral("6.1"));
    Image::clearCache();

    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    Window *window = delegate.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto *home = new ViewController;
    home->setTitle(QStringLiteral("Map"));
    home->navigationItem()->setBackBarButtonItem(
        new BarButtonItem(QStringLiteral("Back"), BarButtonItem::Style::Bordered, nullptr, [] {}));
    // navigation is a local declared after delegate, so it is destroyed first; the root is cleared
    // at the end before that.
    NavigationController navigation(home);
    window->setRootViewController(&navigation);
    auto *screen = new MapLikeScreen;
    screen->setTitle(QStringLiteral("Korvane"));
    screen->navigationItem()->setRightBarButtonItem(
        new BarButtonItem(QStringLiteral("Close"), BarButtonItem::Style::Bordered, nullptr, [] {}));
    // Pushed without animation; the waits below hold until the popover is fully opaque and the
    // view is 390 wide.
    navigation.pushViewController(screen, false);
    // Raised for both pictures and lowered again once they are saved.
    NetworkActivity::sharedInstance().increment();
    KORVANE_TRY_COMPARE(alpha(screen->popover->view()), 1.0);
    KORVANE_TRY_COMPARE(screen->view()->width(), 390);

    const QImage shot = grab(window);
    ASSERT_TRUE(save(shot, QStringLiteral("app_shell_window.png")));

    // The picture holds the styled bar (our artwork's white top edge, no hairline of its own),
    // the light toolbar strip under it, the open menu and the dark label pill.
    const QImage check = shot.convertToFormat(QImage::Format_RGB32);
    // Point (200, 0), pixel (400, 0), on the window's top row must be pure white.
    EXPECT_EQ(QColor(check.pixel(2 * 200, 0)), QColor(Qt::white));
    // Point (380, 64), 20 below a 44-high bar, must be light: grey above 200.
    EXPECT_GT(qGray(check.pixel(2 * 380, 2 * (44 + 20))), 200);
    const QRect menu(screen->popover->view()->mapTo(window, QPoint(0, 0)), screen->popover->view()->size());
    // 3 points in and 60 down from the menu's top left corner, in window coordinates, must be
    // light too.
    EXPECT_GT(qGray(check.pixel(2 * (menu.x() + 3), 2 * (menu.y() + 60))), 200);
    const QPoint pill = screen->count->mapTo(window, QPoint(100, 2));
    // A point inside the count label must be dark: grey below 120.
    EXPECT_LT(qGray(check.pixel(2 * pill.x(), 2 * pill.y())), 120);

    // The same window with the bookmark prompt over it.
    auto *alert = new AlertView(QStringLiteral("Location Bookmark"), QStringLiteral("Name this location"), nullptr,
                                QStringLiteral("Cancel"), {QStringLiteral("OK")});
    alert->setTag(98);
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->show();
    alert->textFieldAtIndex(0)->setText(QStringLiteral("Heathrow approach"));
    KORVANE_TRY_COMPARE(alpha(alert), 1.0);
    ASSERT_TRUE(save(grab(window), QStringLiteral("app_shell_alert.png")));

    NetworkActivity::sharedInstance().decrement();
    // Clears the root before navigation goes out of scope.
    window->setRootViewController(nullptr);
}

// The bar artwork in both metrics, and the tab bar values drawn the way a tab bar lays them out
// (background tiled, selection indicator behind the selected item, shadow above the bar).
TEST(ShellScreenshot, BarArtworkInBothMetrics)
{
    // The same scale, version and cache settings; setupCustomStyling alone fills the shared
    // Appearance, with no launch.
    DeviceInfo::setScreenScale(2);
    DeviceInfo::setSystemVersion(QStringLiteral("6.1"));
    Image::clearCache();
    AppDelegate delegate;
    delegate.setupCustomStyling();
    const Appearance &look = Appearance::shared();

    // 844 by 250 points at a ratio of 2 gives 1688 by 500 pixels, wide enough for the 844-wide
    // landscape bar.
    QImage sheet(QSize(844, 250) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(170, 203, 226));
    QPainter p(&sheet);

    BarButtonItem close(QStringLiteral("Close"), BarButtonItem::Style::Bordered, nullptr, [] {});
    struct Row
    {
        InterfaceOrientation orientation;
        int width;
        int y;
    };
    // Portrait 390 wide at y 10, landscape 844 wide at y 70, one bar height apart plus a gap.
    const Row rows[] = {{InterfaceOrientation::Portrait, 390, 10}, {InterfaceOrientation::LandscapeRight, 844, 70}};
    for (const Row &row : rows) {
        // Set before each bar is made; its metrics must then be Default in portrait and
        // LandscapePhone otherwise, and Screen::reset follows the loop.
        Screen::setStatusBarOrientation(row.orientation);
        NavigationBar bar;
        bar.resize(row.width, NavigationBar::kHeight);
        bar.show();
        bar.display(QStringLiteral("Back"), QStringLiteral("Bookmarks"), nullptr, nullptr, &close);
        // Highlighted only in the landscape row, so the sheet shows the back button in both
        // states.
        bar.backButton()->setHighlighted(row.orientation != InterfaceOrientation::Portrait);
        bar.render(&p, QPoint(0, row.y));
        EXPECT_EQ(bar.barMetrics(), row.orientation == InterfaceOrientation::Portrait ? BarMetrics::Default
                                                                                         : BarMetrics::LandscapePhone);
    }
    Screen::reset();

    // The tab bar, drawn in its own coordinates.
    p.translate(0, 180);
    // Drawn at sheet y 180 after the translate, as a 390 by 49 bar.
    const QRectF tabBar(0, 0, 390, 49);
    look.tabBarBackgroundImage().drawAsPattern(p, tabBar);
    const Image shadow = *look.tabBarShadowImage();
    // The shadow tiles a strip of its own height ending at the bar's top edge, so its top is at 0
    // minus its height.
    shadow.drawAsPattern(p, QRectF(0, tabBar.top() - shadow.height(), tabBar.width(), shadow.height()));
    const Image indicator = look.tabBarSelectionIndicatorImage();
    // 390 / 5 = 78 points per item.
    const qreal itemWidth = tabBar.width() / 5;
    const char *titles[] = {"Overview", "Aircraft", "Flight", "History", "More"};
    for (int i = 0; i < 5; ++i) {
        const QRectF item(i * itemWidth, tabBar.top(), itemWidth, tabBar.height());
        const bool selected = i == 1;
        if (selected)
            indicator.drawAtPoint(p, QPointF(item.center().x() - indicator.width() / 2, item.top() + 2));
        const TextAttributes text =
            *look.tabBarItemTitleTextAttributes(selected ? ControlStateSelected : ControlStateNormal);
        p.setFont(*text.font);
        // The label band runs from 33 to 47 inside the 49-high bar.
        const QRectF label(item.left(), item.bottom() - 16, item.width(), 14);
        p.setPen(text.shadowColor);
        // The shadow text goes first at its offset, then the title over it in the item's colour.
        p.drawText(label.translated(text.shadowOffset), Qt::AlignCenter, QString::fromLatin1(titles[i]));
        p.setPen(text.textColor);
        p.drawText(label, Qt::AlignCenter, QString::fromLatin1(titles[i]));
        p.setPen(Qt::NoPen);
        p.setBrush(text.textColor);
        // A dot of radius 9 at y 17 in the title colour marks each item's icon place.
        p.drawEllipse(QPointF(item.center().x(), item.top() + 17), 9, 9);
    }
    p.end();
    ASSERT_TRUE(save(sheet, QStringLiteral("app_shell_bars.png")));
    // Resets the shared styling so it does not carry over into later tests.
    Appearance::shared().reset();
}
