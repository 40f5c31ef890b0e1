/*
 * Tests how DeviceInfo settles its values from command-line options, environment variables,
 * explicit setters and built-in defaults. Every test starts and ends by unsetting all eight
 * variables and resetting DeviceInfo, so values from one row never leak into the next. The option
 * table exports a row's variables, then passes configure a program name and the row's arguments.
 * It compares each getter and checks the captured log holds exactly the row's warning or nothing.
 * Further tests cover reading the environment without configure, setters overriding configured
 * values until reset, and number parsing under a German locale.
 */
#include "platform/foundation/DeviceInfo.h"

#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <optional>

using platform::DeviceInfo;

namespace {

// clear() unsets every name here. A variable added to the tests but left off this list would leak
// from one row into the rows after it.
const char *const kVariables[] = {"KORVANE_DEVICE_MODEL",   "KORVANE_SCREEN_SCALE",   "KORVANE_MULTITASKING",
                                  "KORVANE_SYSTEM_VERSION", "KORVANE_BUNDLE_VERSION", "KORVANE_SHORT_VERSION",
                                  "KORVANE_PREFERRED_LANGUAGE", "KORVANE_LOCALE_IDENTIFIER"};

class DeviceInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (const char *variable : kVariables)
            qunsetenv(variable);
        DeviceInfo::reset();
    }
};

// This is the expected scale for rows that leave it to the screen. With no primary screen it is
// 2.0, so such rows pass only if DeviceInfo falls back to the same value.
qreal primaryScreenScale()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

struct OptionRow
{
    const char *name;
    QStringList arguments;
    QList<QPair<const char *, QByteArray>> environment;
    QString model;
    qreal scale; // 0: the primary screen's ratio
    bool multitasking;
    QString systemVersion;
    const char *warning; // expected in the log, or null
};

class DeviceOptions : public DeviceInfoTest, public ::testing::WithParamInterface<OptionRow>
{};

// Options work with a separate or an "=" value, and an option with no value keeps the default. A
// scale that is not a number, or is negative, keeps the screen ratio and warns about the scale.
// The last multitasking switch wins, and unknown arguments are ignored. The command line beats the
// environment per value: --multitasking overrides KORVANE_MULTITASKING=no. An unrecognised
// multitasking word keeps true and warns.
const OptionRow kOptionRows[] = {
    {"defaults", {}, {}, "Desktop1,1", 0, true, "6.1", nullptr},
    {"modelOption", {"--device-model", "iPhone3,1"}, {}, "iPhone3,1", 0, true, "6.1", nullptr},
    {"modelOptionWithEquals", {"--device-model=iPod4,1"}, {}, "iPod4,1", 0, true, "6.1", nullptr},
    {"modelOptionWithoutValue", {"--device-model"}, {}, "Desktop1,1", 0, true, "6.1", nullptr},
    {"scaleOption", {"--screen-scale", "2"}, {}, "Desktop1,1", 2.0, true, "6.1", nullptr},
    {"fractionalScale", {"--screen-scale=1.5"}, {}, "Desktop1,1", 1.5, true, "6.1", nullptr},
    {"scaleNotANumber", {"--screen-scale", "big"}, {}, "Desktop1,1", 0, true, "6.1", "screen scale"},
    {"scaleNegative", {"--screen-scale", "-1"}, {}, "Desktop1,1", 0, true, "6.1", "screen scale"},
    {"noMultitasking", {"--no-multitasking"}, {}, "Desktop1,1", 0, false, "6.1", nullptr},
    {"lastSwitchWins", {"--no-multitasking", "--multitasking"}, {}, "Desktop1,1", 0, true, "6.1", nullptr},
    {"systemVersion", {"--system-version", "4.3"}, {}, "Desktop1,1", 0, true, "4.3", nullptr},
    {"unknownArgumentsIgnored", {"--services", "http://127.0.0.1:1", "-x"}, {}, "Desktop1,1", 0, true, "6.1", nullptr},
    {"environmentOnly",
     {},
     {{"KORVANE_DEVICE_MODEL", "iPad1,1"}, {"KORVANE_SCREEN_SCALE", "3"}, {"KORVANE_MULTITASKING", "0"},
      {"KORVANE_SYSTEM_VERSION", "5.1.1"}},
     "iPad1,1", 3.0, false, "5.1.1", nullptr},
    {"commandLineBeatsEnvironment",
     {"--device-model", "iPhone5,2", "--multitasking"},
     {{"KORVANE_DEVICE_MODEL", "iPad1,1"}, {"KORVANE_MULTITASKING", "no"}},
     "iPhone5,2", 0, true, "6.1", nullptr},
    {"environmentMultitaskingJunk", {}, {{"KORVANE_MULTITASKING", "perhaps"}}, "Desktop1,1", 0, true, "6.1",
     "multitasking"},
};

TEST_P(DeviceOptions, ConfigureReadsOptionsAndEnvironment)
{
    const OptionRow &row = GetParam();
    for (const auto &[variable, value] : row.environment)
        qputenv(variable, value);
    korvane::test::clearCapturedLog();
    // A row's warning, and no other, is expected.
    std::optional<korvane::test::ExpectWarning> warned;
    if (row.warning)
        warned.emplace(QString::fromLatin1(row.warning));

    // The first list entry plays the program name, as in argv, ahead of the row's own arguments.
    DeviceInfo::configure(QStringList{QStringLiteral("korvane")} + row.arguments);

    EXPECT_EQ(DeviceInfo::hardwareModel(), row.model);
    EXPECT_DOUBLE_EQ(DeviceInfo::screenScale(), row.scale > 0 ? row.scale : primaryScreenScale());
    EXPECT_EQ(DeviceInfo::isMultitaskingSupported(), row.multitasking);
    EXPECT_EQ(DeviceInfo::systemVersion(), row.systemVersion);
    // matched() == 1 requires the warning exactly once. Without one, any captured line fails the
    // row and is printed.
    if (warned)
        EXPECT_EQ(warned->matched(), 1);
    else
        EXPECT_TRUE(korvane::test::capturedLog().isEmpty()) << korvane::test::capturedLog().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, DeviceOptions, ::testing::ValuesIn(kOptionRows), RowName());

// With no configure call, the getters still pick up the environment, and "false" counts as
// switched off.
TEST_F(DeviceInfoTest, EnvironmentIsReadWithoutConfigure)
{
    qputenv("KORVANE_DEVICE_MODEL", "iPhone1,2");
    qputenv("KORVANE_MULTITASKING", "false");
    EXPECT_EQ(DeviceInfo::hardwareModel(), QStringLiteral("iPhone1,2"));
    EXPECT_FALSE(DeviceInfo::isMultitaskingSupported());
}

// The setters run after configure, so their values must replace the configured model.
TEST_F(DeviceInfoTest, SettersWinUntilReset)
{
    DeviceInfo::configure({QStringLiteral("korvane"), QStringLiteral("--device-model"), QStringLiteral("iPod1,1")});
    DeviceInfo::setHardwareModel(QStringLiteral("iPhone2,1"));
    DeviceInfo::setScreenScale(2.0);
    DeviceInfo::setScreenScale(0.0); // ignored: not a positive scale
    DeviceInfo::setMultitaskingSupported(false);
    DeviceInfo::setSystemVersion(QStringLiteral("4.2.1"));
    DeviceInfo::setBundleVersion(QStringLiteral("3.3.9"));
    DeviceInfo::setBundleShortVersion(QStringLiteral("3.3"));
    DeviceInfo::setPreferredLanguage(QStringLiteral("de-DE"));
    DeviceInfo::setLocaleIdentifier(QStringLiteral("de_DE"));

    EXPECT_EQ(DeviceInfo::hardwareModel(), QStringLiteral("iPhone2,1"));
    EXPECT_DOUBLE_EQ(DeviceInfo::screenScale(), 2.0);
    EXPECT_FALSE(DeviceInfo::isMultitaskingSupported());
    EXPECT_EQ(DeviceInfo::systemVersion(), QStringLiteral("4.2.1"));
    EXPECT_EQ(DeviceInfo::bundleVersion(), QStringLiteral("3.3.9"));
    EXPECT_EQ(DeviceInfo::bundleShortVersion(), QStringLiteral("3.3"));
    EXPECT_EQ(DeviceInfo::preferredLanguage(), QStringLiteral("de-DE"));
    EXPECT_EQ(DeviceInfo::localeIdentifier(), QStringLiteral("de_DE"));

    // reset drops both setter and configured values. The version defaults come from the build's
    // KORVANE_VERSION for both forms. Language and locale are only required to be non-empty, since
    // they follow the host.
    DeviceInfo::reset();
    EXPECT_EQ(DeviceInfo::hardwareModel(), QStringLiteral("Desktop1,1"));
    EXPECT_TRUE(DeviceInfo::isMultitaskingSupported());
    EXPECT_EQ(DeviceInfo::bundleVersion(), QStringLiteral(KORVANE_VERSION));
    EXPECT_EQ(DeviceInfo::bundleShortVersion(), QStringLiteral(KORVANE_VERSION));
    EXPECT_FALSE(DeviceInfo::preferredLanguage().isEmpty());
    EXPECT_FALSE(DeviceInfo::localeIdentifier().isEmpty());
    EXPECT_EQ(DeviceInfo::bundleIdentifier(), QStringLiteral("com.quillmere.korvane"));
}

// While german is in scope, a German locale with a comma decimal separator is active. "5.0.1" must
// still read as 5.0 and "4.3" as 4.3, and "--screen-scale 1.5" must read with its dot.
TEST_F(DeviceInfoTest, SystemVersionReadsAsANumberWhateverTheLocale)
{
    GermanLocale german;
    DeviceInfo::setSystemVersion(QStringLiteral("5.0.1"));
    EXPECT_DOUBLE_EQ(DeviceInfo::systemVersionNumber(), 5.0);
    DeviceInfo::setSystemVersion(QStringLiteral("4.3"));
    EXPECT_DOUBLE_EQ(DeviceInfo::systemVersionNumber(), 4.3);
    DeviceInfo::configure({QStringLiteral("korvane"), QStringLiteral("--screen-scale"), QStringLiteral("1.5")});
    EXPECT_DOUBLE_EQ(DeviceInfo::screenScale(), 1.5);
}

} // namespace
