/*
 * Renders a map-screen mock-up at scale 2 and saves it as a PNG in the artifacts directory. The
 * mock-up holds the toolbar, a visible-count label, a filter warning, a button and an open popover
 * menu. A few pixels are then sampled to show the artwork was drawn. All widgets are children of
 * one MapBackdrop window.
 */
#include "tests/support/ScreenshotSupport.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"
#include "ui/KVMapLabelOverlay.h"
#include "ui/KVMapWarningOverlay.h"
#include "ui/KVPopover.h"
#include "ui/KVPopoverItem.h"
#include "ui/KVToolbar.h"
#include "ui/KVToolbarItem.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

using korvane::test::MapBackdrop;
using korvane::test::glyph;

TEST(Screenshot, MapScreenControls)
{
    // The scale is set before the image cache is cleared, so images named below are loaded afresh
    // under scale 2.
    DeviceInfo::setScreenScale(2);
    Image::clearCache();

    MapBackdrop window;
    window.resize(390, 844);

    const char *titles[] = {"Search", "Filter", "Airports", "Settings", "More"};
    QList<KVToolbarItem *> items;
    for (int i = 0; i < 5; ++i)
        items << new KVToolbarItem(QString::fromLatin1(titles[i]), glyph(i, false), glyph(i, true), nullptr,
                                   [](Button *) {});
    auto *toolbar = new KVToolbar(items, QRect(0, 0, 390, 44), &window);

    auto *count = new KVMapLabelOverlay(QRect(95, 812, 200, 17), &window);
    count->setText(platform::format(localized(QStringLiteral("%i of %i visible")), 128, 2341));

    auto *warning = new KVMapWarningOverlay(QRect(0, 184, 250, 33), &window);
    warning->setText(QStringLiteral("Filter active: only aircraft that match your filter are shown"));

    auto *button = new KVButton(&window);
    button->setTitle(QStringLiteral("Create Alert"), ControlStateNormal);
    button->setGeometry(135, 760, 120, 32);

    QList<KVPopoverItem *> menu;
    const char *names[][2] = {{"Current Alerts", "alert"}, {"Bookmark Location", "bookmark"},
                              {"Aviation Charts", "charts"}, {"Refresh Map", "refresh"}};
    // Each entry pairs a title with an artwork key, and the key builds both file names. For
    // example, "bookmark" gives popover-bookmark-button-normal.png and
    // popover-bookmark-button-highlighted.png.
    for (auto &n : names) {
        const QString base = QStringLiteral("popover-%1-button-").arg(QString::fromLatin1(n[1]));
        menu << new KVPopoverItem(QString::fromLatin1(n[0]), Image::named(base + QStringLiteral("normal.png")),
                                  Image::named(base + QStringLiteral("highlighted.png")), nullptr, [](Button *) {});
    }
    // The last toolbar item is shown selected and serves as the popover's anchor, as if the menu
    // had been opened from it.
    items.last()->setSelected(true);
    auto *popover = new KVPopover(menu, 4, items.last(), &window);
    popover->view()->setParent(&window);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waits for the popover's fade-in so the shot shows it fully opaque.
    KORVANE_TRY_COMPARE(alpha(popover->view()), 1.0);

    // The buffer is 780 x 1688 pixels with a device pixel ratio of 2, so rendering in points fills
    // it. For the same reason, the checks below double every point coordinate.
    QImage shot(QSize(390, 844) * 2, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::white);
    window.render(&shot);
    const QString path = QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("ui_kit_map_controls.png"));
    QDir().mkpath(korvane::test::artifactsDir());
    ASSERT_TRUE(shot.save(path));

    // The picture shows the artwork: the toolbar strip is light, the menu panel is light, the
    // label pill is dark.
    const QImage check = shot.convertToFormat(QImage::Format_RGB32);
    // Point (380, 20) is on the toolbar strip. (menu x + 3, menu y + 60) lies in the menu's left
    // margin, off any item. (count x + 100, count y + 2) lies inside the label pill.
    EXPECT_GT(qGray(check.pixel(2 * 380, 2 * 20)), 200);
    const QRect menuRect = popover->view()->geometry();
    EXPECT_GT(qGray(check.pixel(2 * (menuRect.x() + 3), 2 * (menuRect.y() + 60))), 200);
    EXPECT_LT(qGray(check.pixel(2 * (count->x() + 100), 2 * (count->y() + 2))), 120);
    // Q_UNUSED marks these pointers as unused on purpose; the window is their parent and deletes
    // them.
    Q_UNUSED(toolbar);
    Q_UNUSED(warning);
    Q_UNUSED(button);
}
