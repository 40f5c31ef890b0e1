/*
 * Checks how the map label overlay and the map warning banner size and place their contents. Every
 * test that measures text installs a uikit_test::ScopedMeasurer first; the widths asserted here
 * imply that, under it, each character measures 5 pt. The label tests centre a pill inside a fixed
 * 200 pt frame, and the banner tests derive the banner's width from the label width that the
 * measurer settles on. The banner tests build it inside a 390 pt wide map, so its centred position
 * can be checked against that width.
 */
#include "UiKitTestSupport.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVMapLabelOverlay.h"
#include "ui/KVMapWarningOverlay.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Makes an opaque white image of the given size, so that only its dimensions affect the layout.
Image icon(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return Image(image);
}

} // namespace

TEST(MapLabelOverlay, EmptyTextDrawsATwentyPointPillInTheMiddle)
{
    uikit_test::ScopedMeasurer measurer;
    KVMapLabelOverlay overlay(QRect(60, 400, 200, 17));
    overlay.setText(QString());
    // With no text the pill keeps a 20 pt width, centred in the 200 pt frame: (200 - 20) / 2 = 90.
    // It is placed at y 0 in the overlay's own coordinates, not the frame's 400.
    EXPECT_EQ(overlay.pillRect(), QRectF(90, 0, 20, 17));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    // Without an image the image view stays in the layout with alpha 0 rather than being removed.
    EXPECT_EQ(alpha(overlay.imageView()), 0.0);
}

TEST(MapLabelOverlay, TextIsCentred)
{
    uikit_test::ScopedMeasurer measurer;
    struct Case { const char *name; QString text; QRectF pill; int labelX; };
    // The label width is 5 pt per character, and the pill adds 10 pt on each side. For ten
    // characters that gives a 50 pt label, a 70 pt pill at (200 - 70) / 2 = 65, and the label at
    // 65 + 10 = 75.
    const Case cases[] = {
        {"ten characters", QStringLiteral("0123456789"), QRectF(65, 0, 70, 17), 75},
        // 57.5 rounds to a whole point.
        {"count", QStringLiteral("12 of 345 visible"), QRectF(47, 0, 105, 17), 58},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KVMapLabelOverlay overlay(QRect(0, 0, 200, 17));
        overlay.setText(c.text);
        EXPECT_EQ(overlay.pillRect(), c.pill);
        EXPECT_EQ(overlay.textLabel()->x(), c.labelX);
        EXPECT_EQ(overlay.textLabel()->width(), c.text.size() * 5);
    }
}

TEST(MapLabelOverlay, IconAndTextFormOneGroupTwoLeftOfTheMiddle)
{
    uikit_test::ScopedMeasurer measurer;
    KVMapLabelOverlay overlay(QRect(0, 0, 200, 17));
    overlay.setImage(icon(12, 9));
    overlay.setText(QStringLiteral("0123456789")); // 50 pt
    // The icon's 12 pt, a 3 pt gap and the 50 pt text make the 65 pt group; the pill is 10 pt
    // wider than that group.
    EXPECT_EQ(overlay.pillRect().width(), 75);
    // A centred 65 pt group would begin at 67.5; the icon sits 2 pt further left.
    EXPECT_EQ(overlay.imageView()->geometry(), QRect(65, 3, 12, 9));
    // The icon ends at 65 + 12 = 77, so the text starts 3 pt after it, at 80.
    EXPECT_EQ(overlay.textLabel()->x(), 80);
    EXPECT_EQ(alpha(overlay.imageView()), 1.0);
}

TEST(MapWarningOverlay, StartsAt250By33WhateverTheFrame)
{
    KVMapWarningOverlay banner(QRect(12, 60, 10, 90));
    // The constructor keeps the frame's origin but replaces its 10 by 90 size with 250 by 33.
    EXPECT_EQ(banner.geometry(), QRect(12, 60, 250, 33));
    // The label's 207 pt is the 250 pt width less 43 pt of fixed margins (33 on the left, 10 on
    // the right), and that 43 is added back in WidthFitsTheText.
    EXPECT_EQ(banner.textLabel()->geometry(), QRect(33, 2, 207, 27));
    EXPECT_FALSE(banner.dismissableByTap());
    EXPECT_FALSE(banner.hasBeenDismissed());
}

TEST(MapWarningOverlay, WidthFitsTheText)
{
    struct Case { const char *name; int characters; QList<qreal> widthsTried; int labelWidth; };
    // The tried widths start at 225 and rise by 10 until the text fits, stopping at 275. Text that
    // fits on one line at the first width uses its own width instead: 13 characters give 65 pt.
    const Case cases[] = {
        {"one line", 13, {225}, 65},
        {"two lines at the first width", 80, {225}, 225},
        {"fits at 255", 100, {225, 235, 245, 255}, 255},
        {"never fits", 200, {225, 235, 245, 255, 265, 275}, 275},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uikit_test::ScopedMeasurer measurer;
        QWidget map;
        map.resize(390, 600);
        auto *banner = new KVMapWarningOverlay(QRect(0, 50, 250, 33), &map);
        banner->setText(QString(c.characters, QLatin1Char('x')));
        EXPECT_EQ(measurer.measurer->widths, c.widthsTried);
        EXPECT_EQ(banner->textLabel()->geometry(), QRect(33, 2, c.labelWidth, 27));
        const int width = c.labelWidth + 43;
        // The banner is centred in the 390 pt map and truncated to whole points. For a 65 pt label
        // the banner is 108 pt wide, so x is 195 - 54 = 141.
        EXPECT_EQ(banner->geometry(), QRect(int(390 / 2.0 - width / 2.0), 50, width, 33));
    }
}

TEST(MapWarningOverlay, TapDismissesOnlyWhenDismissable)
{
    struct Case { const char *name; bool dismissable; bool hiddenAfter; };
    const Case cases[] = {{"not dismissable", false, false}, {"dismissable", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget map;
        map.resize(390, 600);
        auto *banner = new KVMapWarningOverlay(QRect(0, 50, 250, 33), &map);
        banner->setText(QStringLiteral("Filter is on"));
        banner->setDismissableByTap(c.dismissable);
        map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
        // The point (40, 16) lies inside the banner's label area, in the banner's own coordinates.
        QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(40, 16));
        EXPECT_EQ(banner->isHidden(), c.hiddenAfter);
        EXPECT_EQ(banner->hasBeenDismissed(), c.hiddenAfter);
    }
}
