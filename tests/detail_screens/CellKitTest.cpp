#include "detail/cells/KVDetailTableViewBackingView.h"
#include "detail/cells/KVDetailTableViewCell.h"
#include "detail/cells/KVMultilineSwitchButton.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/cells/KVTableViewHeaderCellView.h"
#include "detail/tabs/flight/KVPlaneFlightChartLegendView.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/KVButton.h"
#include "ui/KVMapWarningOverlay.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvane::test;

namespace {

QImage draw(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

TEST(DetailCellKit, SeparatorLineFollowsTheSwitch)
{
    KVDetailTableViewBackingView backing;
    backing.resize(200, 45);
    const QImage withLine = draw(&backing);
    backing.setDrawSeparator(false);
    const QImage plain = draw(&backing);
    EXPECT_EQ(plain.pixelColor(100, 44), QColor(Qt::white));
    EXPECT_NE(withLine.pixelColor(100, 44), QColor(Qt::white));
    backing.setDrawSeparator(true);
    EXPECT_EQ(draw(&backing), withLine);
}

TEST(DetailCellKit, HeaderLabelSitsInsideTheStrip)
{
    KVTableViewHeaderCellView header(QRect(0, 0, 320, 25));
    header.show();
    EXPECT_EQ(header.textLabel()->geometry(), QRect(10, 1, 300, 25));
    header.resize(400, 25);
    EXPECT_EQ(header.textLabel()->geometry().width(), 380);
}

TEST(DetailCellKit, MultilineSwitchKeepsItsWhiteSecondLineWhileSelected)
{
    KVMultilineSwitchButton button;
    button.resize(100, 34);
    button.show();
    button.setSelected(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    button.layoutIfNeeded();
    EXPECT_TRUE(button.isSelected());
    EXPECT_EQ(button.subLabel()->textColor(), QColor(Qt::white));
    button.setSelected(false);
    button.layoutIfNeeded();
    EXPECT_EQ(button.subLabel()->textColor(), QColor(85, 93, 115));
}

// The title of a switch button: dark blue-grey on the tray normally; white (with a grey shadow)
// while pressed, selected, or both. The multi-line button's second line follows the same states
// and sits 18 pt down, 12 pt high, below the small title.
TEST(DetailCellKit, SwitchTitleColoursFollowPressedAndSelected)
{
    const QColor normal(85, 93, 115);
    const QColor lit(Qt::white);
    const struct {
        const char *state;
        bool selected;
        bool pressed;
        QColor title;
        QColor titleShadow;
        QColor subLabel;
    } cases[] = {
        {"normal", false, false, normal, QColor(Qt::white), normal},
        {"pressed", false, true, lit, QColor(116, 117, 124), lit},
        {"selected", true, false, lit, QColor(116, 117, 124), lit},
        {"selected and pressed", true, true, lit, QColor(116, 117, 124), lit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        KVMultilineSwitchButton button;
        button.setTitle(QStringLiteral("Hex"), platform::ControlStateNormal);
        button.resize(100, 34);
        button.show();
        button.setSelected(c.selected);
        if (c.pressed)
            QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 17));
        button.layoutIfNeeded();
        EXPECT_EQ(button.isHighlighted(), c.pressed);
        EXPECT_EQ(button.titleLabel()->textColor(), c.title);
        EXPECT_EQ(button.titleLabel()->shadowColor(), c.titleShadow);
        EXPECT_EQ(button.subLabel()->textColor(), c.subLabel);
        EXPECT_EQ(button.subLabel()->geometry(), QRect(0, 18, 100, 12));
        if (c.pressed)
            QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 17));
    }
}

// The chart legend's two rings: altitude at x 50 in rgb(75, 178, 204), speed at x 160 in
// rgb(188, 130, 190), each a ring of its colour with the background inside.
TEST(DetailCellKit, LegendSwatchesCarryTheLineColours)
{
    KVPlaneFlightChartLegendView legend;
    legend.resize(320, KVPlaneFlightChartLegendView::kHeight);
    const QImage image = draw(&legend);
    const QColor background = image.pixelColor(5, 5);
    const struct {
        const char *swatch;
        QRect area;
        QColor colour;
    } cases[] = {
        {"altitude", QRect(50, 8, 12, 12), QColor(75, 178, 204)},
        {"speed", QRect(160, 8, 12, 12), QColor(188, 130, 190)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.swatch);
        int ring = 0;
        for (int y = c.area.top(); y <= c.area.bottom(); ++y)
            for (int x = c.area.left(); x <= c.area.right(); ++x)
                ring += image.pixelColor(x, y).rgb() == c.colour.rgb();
        EXPECT_GE(ring, 8) << "the ring is drawn in its colour";
        EXPECT_EQ(image.pixelColor(c.area.center()), background) << "clear inside";
    }
}

TEST(DetailCellKit, PhotoCellStates)
{
    KVPlaneOverviewImageViewCell cell(QRect(0, 0, 320, 0));
    EXPECT_EQ(cell.height(), 140);
    EXPECT_EQ(cell.galleryButton()->x(), 320 - 90);
    EXPECT_EQ(cell.state(), KVPlaneOverviewImageViewCell::State::Undecided);
    EXPECT_TRUE(cell.activityIndicatorView()->isAnimating());

    cell.showNoImage();
    EXPECT_EQ(platform::alpha(cell.warningOverlay()), 1.0);
    EXPECT_FALSE(cell.activityIndicatorView()->isAnimating());
    EXPECT_EQ(platform::alpha(cell.galleryButton()), 0.0);

    // A photo address hides the banner again and shows the Gallery button; an address that is
    // not http or https loads nothing.
    cell.setImageURL(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(platform::alpha(cell.warningOverlay()), 0.0);
    EXPECT_EQ(platform::alpha(cell.galleryButton()), 1.0);
    EXPECT_TRUE(cell.image().isNull());

    // A failed photo list says so; a later empty list shows the no-photo text again.
    cell.showLoadFailure();
    EXPECT_EQ(cell.state(), KVPlaneOverviewImageViewCell::State::Failed);
    EXPECT_EQ(platform::alpha(cell.warningOverlay()), 1.0);
    EXPECT_EQ(platform::alpha(cell.galleryButton()), 0.0);
    EXPECT_EQ(cell.warningOverlay()->textLabel()->text(), QStringLiteral("Could not load the photos. Try again later."));
    cell.showNoImage();
    EXPECT_EQ(cell.state(), KVPlaneOverviewImageViewCell::State::NoPhoto);
    EXPECT_TRUE(cell.warningOverlay()->textLabel()->text().startsWith(QStringLiteral("No Image Available.")));
}

TEST(DetailCellKit, PhotoCellBannerStaysCentredAtEverySize)
{
    // Made at one width (as the table makes it) and shown at another, directly or after a resize
    // while hidden: the banner is centred in the cell and the button keeps its corner.
    const struct
    {
        int made;
        int shown;
        bool failure;
    } cases[] = {
        {320, 390, false}, {390, 768, false}, {768, 390, false}, {0, 390, false}, {390, 768, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.made << " -> " << c.shown << (c.failure ? " failure" : ""));
        KVPlaneOverviewImageViewCell cell(QRect(0, 0, c.made, 0));
        cell.resize(c.made, 140);
        if (c.failure)
            cell.showLoadFailure();
        else
            cell.showNoImage();
        cell.resize(c.shown, 140);
        cell.show();
        QCoreApplication::processEvents();
        const QRect banner = cell.warningOverlay()->geometry();
        const QWidget *content = cell.warningOverlay()->parentWidget();
        EXPECT_NEAR(banner.center().x(), content->width() / 2.0, 1.0);
        EXPECT_NEAR(banner.center().y(), 70, 1.0);
        EXPECT_GE(banner.left(), 0);
        EXPECT_LE(banner.right(), content->width());
        EXPECT_EQ(cell.galleryButton()->x(), content->width() - 90);
        // Again after a resize of the shown cell.
        cell.resize(c.made > 0 ? c.made : 320, 140);
        QCoreApplication::processEvents();
        EXPECT_NEAR(cell.warningOverlay()->geometry().center().x(), content->width() / 2.0, 1.0);
    }
}

TEST(DetailCellKit, ImageLoaderRefusesOtherSchemesAndCancelsQuietly)
{
    platform::ImageLoader loader;
    QObject context;
    int calls = 0;
    bool nullImage = false;
    loader.load(QUrl(QStringLiteral("ftp://example.org/a.png")), &context, [&](const QImage &image) {
        ++calls;
        nullImage = image.isNull();
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(nullImage);

    // Nothing listens on this port: the load fails, but a cancelled one never calls back.
    const auto ticket = loader.load(QUrl(QStringLiteral("http://127.0.0.1:9/a.png")), &context,
                                    [&](const QImage &) { ++calls; });
    loader.cancel(ticket);
    int later = 0;
    loader.load(QUrl(QStringLiteral("http://127.0.0.1:9/b.png")), &context, [&](const QImage &image) {
        ++later;
        nullImage = image.isNull();
    });
    EXPECT_TRUE(spinUntil([&] { return later == 1; }));
    EXPECT_TRUE(nullImage);
    EXPECT_EQ(calls, 1);
}

} // namespace
