/*
 * Checks that the shared Appearance settings reach a NavigationBar and its buttons: background and
 * shadow images, title colours and bar button artwork per control state. The artwork is picked by
 * BarMetrics, which follow the Screen's bounds and status bar orientation, so the tests set those
 * first and then read what the bar chose. Results are checked by rendering the bar into an image
 * and reading single pixels, or by reading each button's per-state images and colours. Appearance
 * and Screen are shared process-wide, so both fixtures reset them in TearDown.
 */
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A single-colour image, so any pixel the bar draws from it, however it is stretched, has exactly
// that colour; 8x44 matches the bar's height by default.
Image solid(const QColor &color, const QSize &size = {8, 44})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return Image(image);
}

// The image is filled black first, so anything the widget does not paint stays black and cannot be
// mistaken for a drawn colour.
QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

class AppearanceTest : public ::testing::Test
{
protected:
    // Resets the shared appearance and screen so one test's styling never shows in the next.
    void TearDown() override
    {
        Appearance::shared().reset();
        Screen::reset();
    }
};

// One metrics case: the screen size and orientation, whether a landscape image is also set, and
// the metrics and centre pixel colour the bar is expected to end up with.
struct MetricsCase
{
    const char *name;
    QSizeF screen;
    InterfaceOrientation orientation;
    bool landscapeImageSet;
    BarMetrics metrics;
    QRgb expected;
};

// Names the case in test listings.
void PrintTo(const MetricsCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppearanceMetrics : public ::testing::TestWithParam<MetricsCase>
{
protected:
    // Same reset as AppearanceTest, since these cases also write to the shared state.
    void TearDown() override
    {
        Appearance::shared().reset();
        Screen::reset();
    }
};

} // namespace

TEST_P(AppearanceMetrics, NavigationBarDrawsTheBackgroundOfItsMetrics)
{
    const MetricsCase &c = GetParam();
    // The metrics come from the screen: a 390x844 or 320x480 screen turned to either landscape
    // gives LandscapePhone, while a 768x1024 one in landscape keeps Default.
    Screen::setMainBounds(QRectF(QPointF(0, 0), c.screen));
    Screen::setStatusBarOrientation(c.orientation);
    Appearance::shared().setNavigationBarBackgroundImage(solid(QColor(200, 0, 0)), BarMetrics::Default);
    // The landscape image is blue and 32 high, so a blue pixel proves the LandscapePhone image was
    // drawn.
    if (c.landscapeImageSet)
        Appearance::shared().setNavigationBarBackgroundImage(solid(QColor(0, 0, 200), {8, 32}),
                                                             BarMetrics::LandscapePhone);
    EXPECT_EQ(Appearance::currentBarMetrics(), c.metrics);

    NavigationBar bar;
    bar.resize(320, NavigationBar::kHeight);
    EXPECT_EQ(bar.barMetrics(), c.metrics);
    // Pixel (160, 20) is inside the bar's background; in the fallback case the metrics are
    // LandscapePhone but no image is set for them, so the red Default image is drawn.
    EXPECT_EQ(render(bar).pixel(160, 20), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppearanceMetrics,
    ::testing::Values(
        MetricsCase{"PhonePortrait", {390, 844}, InterfaceOrientation::Portrait, true, BarMetrics::Default,
                    qRgb(200, 0, 0)},
        MetricsCase{"PhoneLandscape", {390, 844}, InterfaceOrientation::LandscapeRight, true,
                    BarMetrics::LandscapePhone, qRgb(0, 0, 200)},
        MetricsCase{"PhoneLandscapeLeft", {320, 480}, InterfaceOrientation::LandscapeLeft, true,
                    BarMetrics::LandscapePhone, qRgb(0, 0, 200)},
        MetricsCase{"TabletLandscape", {768, 1024}, InterfaceOrientation::LandscapeRight, true, BarMetrics::Default,
                    qRgb(200, 0, 0)},
        MetricsCase{"PhoneLandscapeFallsBackToDefault", {390, 844}, InterfaceOrientation::LandscapeRight, false,
                    BarMetrics::LandscapePhone, qRgb(200, 0, 0)}),
    [](const ::testing::TestParamInfo<MetricsCase> &info) { return std::string(info.param.name); });

TEST_F(AppearanceTest, ShadowImageReplacesTheHairline)
{
    Appearance::shared().setNavigationBarBackgroundImage(solid(QColor(0, 160, 0)), BarMetrics::Default);
    NavigationBar bar;
    bar.resize(320, NavigationBar::kHeight);
    // The bar's bottom row, where a hairline or shadow image is drawn.
    const int bottom = NavigationBar::kHeight - 1;

    // Unset: the bar's own hairline.
    EXPECT_NE(render(bar).pixel(100, bottom), qRgb(0, 160, 0));

    // An empty image: no line at all.
    Appearance::shared().setNavigationBarShadowImage(Image());
    // An empty image removes the line, so the bottom row shows the background.
    EXPECT_EQ(render(bar).pixel(100, bottom), qRgb(0, 160, 0));

    // An image: drawn along the bottom edge.
    Appearance::shared().setNavigationBarShadowImage(solid(QColor(250, 0, 0), {4, 1}));
    EXPECT_EQ(render(bar).pixel(100, bottom), qRgb(250, 0, 0));
    // The 1-pixel-high shadow covers only the bottom row; the row above keeps the background.
    EXPECT_EQ(render(bar).pixel(100, bottom - 1), qRgb(0, 160, 0));
}

TEST_F(AppearanceTest, TitleTakesTheTextAttributesAlsoOnABarThatExistsAlready)
{
    NavigationBar bar;
    // The built-in colour is kept so the reset can be shown to bring it back.
    const QColor builtIn = bar.titleLabel()->textColor();
    Appearance::shared().setNavigationBarTitleTextAttributes(
        TextAttributes{std::nullopt, QColor(95, 97, 102), QColor(Qt::white), QPointF(0, 1)});
    EXPECT_EQ(bar.titleLabel()->textColor(), QColor(95, 97, 102));
    EXPECT_EQ(bar.titleLabel()->shadowColor(), QColor(Qt::white));
    EXPECT_EQ(bar.titleLabel()->shadowOffset(), QPointF(0, 1));

    Appearance::shared().reset();
    // Resetting the appearance restores the built-in colour on the bar that exists as well.
    EXPECT_EQ(bar.titleLabel()->textColor(), builtIn);
}

TEST_F(AppearanceTest, BarButtonsAndTheBackButtonUseTheirImagesAndTitleAttributes)
{
    Appearance &look = Appearance::shared();
    // Each background is stretchable with a left cap, read back later through capInsets().left: 4
    // for normal, 10 for pressed, 15 and 13 for the back button.
    const Image normal = solid(QColor(10, 10, 10), {9, 30}).stretchable(4, 0);
    const Image pressed = solid(QColor(20, 20, 20), {21, 30}).stretchable(10, 0);
    const Image normalCompact = solid(QColor(30, 30, 30), {9, 24}).stretchable(4, 0);
    const Image back = solid(QColor(40, 40, 40), {30, 30}).stretchable(15, 0);
    const Image backPressed = solid(QColor(50, 50, 50), {30, 30}).stretchable(13, 0);
    look.setBarButtonBackgroundImage(normal, ControlStateNormal, BarMetrics::Default);
    look.setBarButtonBackgroundImage(pressed, ControlStateHighlighted, BarMetrics::Default);
    look.setBarButtonBackgroundImage(normalCompact, ControlStateNormal, BarMetrics::LandscapePhone);
    look.setBackButtonBackgroundImage(back, ControlStateNormal, BarMetrics::Default);
    look.setBackButtonBackgroundImage(backPressed, ControlStateHighlighted, BarMetrics::Default);
    look.setBarButtonTitleTextAttributes(TextAttributes{std::nullopt, QColor(95, 97, 102), QColor(Qt::white), {0, 1}},
                                         ControlStateNormal);
    look.setBarButtonTitleTextAttributes(
        TextAttributes{std::nullopt, QColor(128, 128, 128), QColor(Qt::white), {0, 1}}, ControlStateDisabled);
    look.setBarButtonTitleTextAttributes(
        TextAttributes{std::nullopt, QColor(Qt::white), QColor(131, 134, 141), {0, 1}}, ControlStateHighlighted);

    NavigationBar bar;
    bar.resize(390, NavigationBar::kHeight);
    bar.show();
    BarButtonItem close(QStringLiteral("Close"), BarButtonItem::Style::Bordered, nullptr, [] {});
    // The right item is disabled, so its button should show the disabled title colour.
    close.setEnabled(false);
    bar.display(QStringLiteral("Back"), QStringLiteral("Detail"), nullptr, nullptr, &close);

    Button *right = bar.rightButton();
    EXPECT_EQ(right->backgroundImageForState(ControlStateNormal).image(), normal.image());
    EXPECT_EQ(right->backgroundImageForState(ControlStateNormal).capInsets().left, 4);
    EXPECT_EQ(right->backgroundImageForState(ControlStateHighlighted).image(), pressed.image());
    EXPECT_EQ(right->titleColorForState(ControlStateNormal), QColor(95, 97, 102));
    EXPECT_EQ(right->titleColorForState(ControlStateDisabled), QColor(128, 128, 128));
    EXPECT_EQ(right->titleColorForState(ControlStateHighlighted), QColor(Qt::white));
    EXPECT_EQ(right->titleShadowColorForState(ControlStateHighlighted), QColor(131, 134, 141));
    // The disabled item shows its disabled colour.
    EXPECT_FALSE(right->isEnabled());
    // The button's current state is disabled, so asking for that state's colour gives the disabled
    // grey 128.
    EXPECT_EQ(right->titleColorForState(right->state()), QColor(128, 128, 128));

    Button *backButton = bar.backButton();
    EXPECT_TRUE(backButton->isVisibleTo(&bar));
    EXPECT_EQ(backButton->backgroundImageForState(ControlStateNormal).image(), back.image());
    EXPECT_EQ(backButton->backgroundImageForState(ControlStateNormal).capInsets().left, 15);
    EXPECT_EQ(backButton->backgroundImageForState(ControlStateHighlighted).capInsets().left, 13);
    EXPECT_EQ(backButton->titleColorForState(ControlStateNormal), QColor(95, 97, 102));

    // Turned to a phone's landscape: the compact artwork where there is one, the standard
    // artwork where not.
    Screen::setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
    bar.resize(844, NavigationBar::kHeight);
    EXPECT_EQ(right->backgroundImageForState(ControlStateNormal).image(), normalCompact.image());
    EXPECT_EQ(right->backgroundImageForState(ControlStateHighlighted).image(), pressed.image());
    EXPECT_EQ(backButton->backgroundImageForState(ControlStateNormal).image(), back.image());
}

TEST_F(AppearanceTest, AnUnstyledBarKeepsItsOwnLook)
{
    // After the reset nothing is styled.
    ASSERT_TRUE(Appearance::shared().isEmpty());
    NavigationBar bar;
    bar.resize(320, NavigationBar::kHeight);
    // Without styling the buttons still have their own built-in background images.
    EXPECT_FALSE(bar.rightButton()->backgroundImageForState(ControlStateNormal).isNull());
    EXPECT_FALSE(bar.backButton()->backgroundImageForState(ControlStateNormal).isNull());
    const QImage shot = render(bar);
    // A grey above 200 near the top shows the built-in background is light.
    EXPECT_GT(qGray(shot.pixel(160, 5)), 200);
}
