/*
 * Checks the start-up styling that AppDelegate::setupCustomStyling applies to the shared
 * Appearance. A table of rows, each pairing a name with a predicate over Appearance, describes the
 * styled values. One test runs the whole table with system version 6.1; a parameterised test runs
 * it across versions to check which groups of values appear. The fixture resets the shared
 * Appearance before and after each case and resets DeviceInfo after, because both are process-wide
 * state that the tests change.
 */
#include "app/AppDelegate.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// What one styling value must be after the start-up styling.
struct StyleRow
{
    // Printed with a failing row so the failure names the value.
    const char *name;
    // Returns true only when the value matches what the styling should have set.
    std::function<bool(const Appearance &)> check;
};

// True only when attributes are set, both colours match, the shadow offset is (0, 1), and a font
// is present exactly when one is expected.
bool attributesAre(const std::optional<TextAttributes> &a, const QColor &text, const QColor &shadow,
                   const std::optional<QFont> &font = std::nullopt)
{
    if (!a)
        return false;
    if (a->textColor != text || a->shadowColor != shadow || a->shadowOffset != QPointF(0, 1))
        return false;
    if (font.has_value() != a->font.has_value())
        return false;
    // Fonts are compared only by boldness and point size; family and other properties are not
    // checked.
    return !font || (font->bold() == a->font->bold() && font->pointSizeF() == a->font->pointSizeF());
}

// An image of our artwork, with the left cap given (top cap 0: the whole height stretches), and
// as high as its metrics' bar button.
bool buttonImage(const Image &image, qreal leftCap, qreal height)
{
    return !image.isNull() && image.hasCaps() && image.capInsets().left == leftCap && image.capInsets().top == 0
        && image.capInsets().bottom == 0 && image.height() == height;
}

// Title text and shadow colours shared by several rows.
const QColor kGrey(95, 97, 102);
const QColor kWhite(Qt::white);

const StyleRow kRows[] = {
    {"navigationBarBackground",
     [](const Appearance &a) {
         // Portrait and landscape-phone backgrounds are told apart only by their heights, 44 and
         // 32.
         return a.navigationBarBackgroundImage(BarMetrics::Default).height() == 44
             && a.navigationBarBackgroundImage(BarMetrics::LandscapePhone).height() == 32;
     }},
    {"navigationBarTitle",
     [](const Appearance &a) { return attributesAre(a.navigationBarTitleTextAttributes(), kGrey, kWhite); }},
    {"barButtonNormal",
     [](const Appearance &a) {
         return a.hasBarButtonBackgroundImage(ControlStateNormal, BarMetrics::Default)
             && buttonImage(a.barButtonBackgroundImage(ControlStateNormal, BarMetrics::Default), 4, 30);
     }},
    {"barButtonHighlighted",
     [](const Appearance &a) {
         // Unlike most rows, this one skips the has…() check and relies on buttonImage rejecting a
         // null image.
         return buttonImage(a.barButtonBackgroundImage(ControlStateHighlighted, BarMetrics::Default), 10, 30);
     }},
    {"barButtonNormalLandscape",
     [](const Appearance &a) {
         return a.hasBarButtonBackgroundImage(ControlStateNormal, BarMetrics::LandscapePhone)
             && buttonImage(a.barButtonBackgroundImage(ControlStateNormal, BarMetrics::LandscapePhone), 4, 24);
     }},
    {"barButtonHighlightedLandscape",
     [](const Appearance &a) {
         return a.hasBarButtonBackgroundImage(ControlStateHighlighted, BarMetrics::LandscapePhone)
             && buttonImage(a.barButtonBackgroundImage(ControlStateHighlighted, BarMetrics::LandscapePhone), 10, 24);
     }},
    {"backButtonNormal",
     [](const Appearance &a) {
         return buttonImage(a.backButtonBackgroundImage(ControlStateNormal, BarMetrics::Default), 15, 30);
     }},
    {"backButtonHighlighted",
     [](const Appearance &a) {
         return a.hasBackButtonBackgroundImage(ControlStateHighlighted, BarMetrics::Default)
             && buttonImage(a.backButtonBackgroundImage(ControlStateHighlighted, BarMetrics::Default), 13, 30);
     }},
    {"backButtonNormalLandscape",
     [](const Appearance &a) {
         return a.hasBackButtonBackgroundImage(ControlStateNormal, BarMetrics::LandscapePhone)
             && buttonImage(a.backButtonBackgroundImage(ControlStateNormal, BarMetrics::LandscapePhone), 15, 24);
     }},
    {"backButtonHighlightedLandscape",
     [](const Appearance &a) {
         return a.hasBackButtonBackgroundImage(ControlStateHighlighted, BarMetrics::LandscapePhone)
             && buttonImage(a.backButtonBackgroundImage(ControlStateHighlighted, BarMetrics::LandscapePhone), 13, 24);
     }},
    {"barButtonTitleNormal",
     [](const Appearance &a) {
         return attributesAre(a.barButtonTitleTextAttributes(ControlStateNormal), kGrey, kWhite);
     }},
    {"barButtonTitleDisabled",
     [](const Appearance &a) {
         return attributesAre(a.barButtonTitleTextAttributes(ControlStateDisabled), QColor(128, 128, 128), kWhite);
     }},
    {"barButtonTitleHighlighted",
     [](const Appearance &a) {
         return attributesAre(a.barButtonTitleTextAttributes(ControlStateHighlighted), kWhite,
                              QColor(131, 134, 141));
     }},
    {"tabBarImages",
     [](const Appearance &a) {
         return a.tabBarBackgroundImage().height() == 49 && !a.tabBarSelectionIndicatorImage().isNull();
     }},
    {"tabBarItemTitleNormal",
     [](const Appearance &a) {
         // Tab bar item titles are the only rows that also expect a font: the bold system font at
         // 10 points.
         return attributesAre(a.tabBarItemTitleTextAttributes(ControlStateNormal), QColor(215, 215, 217),
                              QColor(37, 41, 49), Fonts::boldSystemFont(10));
     }},
    {"tabBarItemTitleSelected",
     [](const Appearance &a) {
         return attributesAre(a.tabBarItemTitleTextAttributes(ControlStateSelected), kWhite, QColor(27, 31, 36),
                              Fonts::boldSystemFont(10));
     }},
    {"switchOnColour", [](const Appearance &a) { return a.switchOnTintColor() == QColor(82, 152, 215); }},
};

} // namespace

// Each case starts from an unstyled platform.
class CustomStyling : public ::testing::Test
{
protected:
    // Clears styling left by earlier tests, so each row is checked against only what this case
    // set.
    void SetUp() override { Appearance::shared().reset(); }
    void TearDown() override
    {
        Appearance::shared().reset();
        // DeviceInfo is reset only afterwards, because each test sets the system version itself
        // before styling.
        DeviceInfo::reset();
    }
};

// The styling table on a system with every appearance feature.
TEST_F(CustomStyling, SetsEveryValueOfTheTable)
{
    // At 6.1 every row passes, and the switch tint and both shadow images are set, as the version
    // table also expects from 6.0 upward.
    DeviceInfo::setSystemVersion(QStringLiteral("6.1"));
    AppDelegate delegate;
    delegate.setupCustomStyling();
    const Appearance &look = Appearance::shared();
    for (const StyleRow &row : kRows)
        EXPECT_TRUE(row.check(look)) << row.name;
    EXPECT_EQ(look.switchTintColor(), QColor(229, 230, 236));
    ASSERT_TRUE(look.tabBarShadowImage().has_value());
    EXPECT_EQ(look.tabBarShadowImage()->height(), 3);
    ASSERT_TRUE(look.navigationBarShadowImage().has_value());
    // The navigation bar shadow is set, but to a null image; on versions below 6.0 it is not set
    // at all.
    EXPECT_TRUE(look.navigationBarShadowImage()->isNull());
}

// Expected outcome for one version: styled means every row passes, tint means the switch tint
// colour is valid, shadows means both shadow images are set.
struct VersionCase
{
    const char *version;
    bool styled;
    bool tint;
    bool shadows;
};

// Lets gtest show a case by its version string in failure output.
void PrintTo(const VersionCase &c, std::ostream *os)
{
    *os << c.version;
}

class CustomStylingVersion : public CustomStyling, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(CustomStylingVersion, FollowsTheSystemVersion)
{
    const VersionCase &c = GetParam();
    DeviceInfo::setSystemVersion(QString::fromLatin1(c.version));
    AppDelegate delegate;
    delegate.setupCustomStyling();
    const Appearance &look = Appearance::shared();
    EXPECT_EQ(!look.isEmpty(), c.styled);
    for (const StyleRow &row : kRows)
        EXPECT_EQ(row.check(look), c.styled) << row.name;
    EXPECT_EQ(look.switchTintColor().isValid(), c.tint);
    EXPECT_EQ(look.tabBarShadowImage().has_value(), c.shadows);
    EXPECT_EQ(look.navigationBarShadowImage().has_value(), c.shadows);
}

// 4.99 and 5.0 sit on either side of the point where styling starts, and 5.1.1 and 6.0 on either
// side of where tint and shadows start.
INSTANTIATE_TEST_SUITE_P(Versions, CustomStylingVersion,
                         ::testing::Values(VersionCase{"4.3", false, false, false},
                                           VersionCase{"4.99", false, false, false},
                                           VersionCase{"5.0", true, false, false},
                                           VersionCase{"5.1.1", true, false, false},
                                           VersionCase{"6.0", true, true, true},
                                           VersionCase{"7.1", true, true, true}),
                         [](const ::testing::TestParamInfo<VersionCase> &info) {
                             // gtest test names allow only letters, digits and underscores, so
                             // 5.1.1 becomes v5_1_1.
                             QString name = QString::fromLatin1(info.param.version);
                             return QStringLiteral("v%1").arg(name.replace(QLatin1Char('.'), QLatin1Char('_')))
                                 .toStdString();
                         });
