/*
 * Checks the small value helpers the push code relies on: the text forms of alert-area bounds and
 * types, the conversion from a map region to an area and its anywhere test, the device-token text,
 * and the type checks KVPushPayload makes on each field of a received notification. Each test
 * calls static helpers or builds a payload from a QVariantMap and compares the result with literal
 * expectations, so no network or app state is involved. The bound-text test changes the
 * process-wide default locale and puts it back at its end.
 */
#include "core/push/APNSAlertArea.h"
#include "core/push/APNSManager.h"
#include "core/push/KVPushPayload.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

TEST(APNSAlertArea, BoundsAreSixDecimalTextsWhateverTheLocale)
{
    // Captures the default locale before it is switched so it can be restored at the end;
    // otherwise later tests in the same process would run under the German locale.
    const QLocale previous;
    // German writes a comma as the decimal separator, so these expectations pass only if boundText
    // ignores the default locale and always writes a dot.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        double value;
        const char *text;
    };
    // Six decimals are fixed: 51.4775 is padded with two zeros, 1e-7 rounds away to "0.000000",
    // and negative values keep their sign.
    const Case cases[] = {{180.0, "180.000000"},  {-180.0, "-180.000000"}, {51.4775, "51.477500"},
                          {-0.4614, "-0.461400"}, {0.0, "0.000000"},       {1e-7, "0.000000"},
                          {12.25, "12.250000"}};
    for (const Case &c : cases)
        EXPECT_EQ(APNSAlertArea::boundText(c.value), QString::fromLatin1(c.text)) << c.text;
    // A bound that is not a number has no value (its field is left out).
    EXPECT_TRUE(APNSAlertArea::boundText(std::nan("")).isEmpty());
    // Infinity is treated like NaN and also gives empty text.
    EXPECT_TRUE(APNSAlertArea::boundText(std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_EQ(APNSAlertArea::typeText(3), QStringLiteral("3"));
    QLocale::setDefault(previous);
}

TEST(APNSAlertArea, RegionsAndTheAnywhereRule)
{
    // A centre of 51.5, -0.5 with spans of 1 and 3 gives half-spans of 0.5 and 1.5, so latitudes
    // run from 51 to 52 and longitudes from -2 to 1.
    const APNSAlertArea area = APNSAlertArea::fromRegion(51.5, -0.5, 1.0, 3.0);
    EXPECT_DOUBLE_EQ(area.maxLat, 52.0);
    EXPECT_DOUBLE_EQ(area.minLat, 51.0);
    EXPECT_DOUBLE_EQ(area.maxLon, 1.0);
    EXPECT_DOUBLE_EQ(area.minLon, -2.0);
    EXPECT_FALSE(area.isAnywhere());
    // Not clamped: a region wider than the world keeps its edges.
    const APNSAlertArea wide = APNSAlertArea::fromRegion(0.0, 170.0, 10.0, 40.0);
    EXPECT_DOUBLE_EQ(wide.maxLon, 190.0);

    EXPECT_TRUE(APNSAlertArea::anywhere().isAnywhere());
    // A latitude bound at its anywhere value means no area; a longitude edge at 180 or -180 is
    // an area's edge (across the antimeridian, or round the whole world).
    const struct {
        // A pointer to member lets one loop overwrite each bound of a copy in turn.
        double APNSAlertArea::*bound;
        double value;
        bool anywhere;
    } edges[] = {
        {&APNSAlertArea::maxLat, 180.0, true},
        {&APNSAlertArea::minLat, -180.0, true},
        {&APNSAlertArea::maxLon, 180.0, false},
        {&APNSAlertArea::minLon, -180.0, false},
    };
    for (const auto &e : edges) {
        // Each case starts from a fresh copy of the region above so that exactly one bound
        // changes.
        APNSAlertArea one = area;
        one.*(e.bound) = e.value;
        EXPECT_EQ(one.isAnywhere(), e.anywhere) << e.value;
    }
    // A centre of 0 with a 360 span puts the longitude edges at 180 and -180; this whole-world
    // area still counts as an area, not as anywhere.
    const APNSAlertArea world = APNSAlertArea::fromRegion(0.0, 0.0, 170.0, 360.0);
    EXPECT_DOUBLE_EQ(world.maxLon, 180.0);
    EXPECT_FALSE(world.isAnywhere());
}

TEST(APNSManager, TokenTextIsLowerCaseHexWithoutSeparators)
{
    // fromHex reads the mixed-case input, and tokenText writes every byte as two lower-case
    // digits, keeping leading zeros such as "00".
    EXPECT_EQ(APNSManager::tokenText(QByteArray::fromHex("00ABcd7F")), QStringLiteral("00abcd7f"));
    // 32 bytes give 64 characters: two per byte, with nothing between them.
    EXPECT_EQ(APNSManager::tokenText(QByteArray(32, '\xff')).size(), 64);
}

TEST(KVPushPayload, EveryValueIsTypeChecked)
{
    // Wraps a map under the "custom" key, which is the shape most cases need.
    const auto custom = [](const QVariantMap &values) { return QVariantMap{{QStringLiteral("custom"), values}}; };
    const QVariantMap aps{{QStringLiteral("alert"), QStringLiteral("x")}};
    struct Case {
        const char *name;
        QVariantMap payload;
        bool hasCustom;
        QString adsHex;
        bool isChart;
        // nullopt means the message was present but rejected; a null QString means there was no
        // message.
        std::optional<QString> message;
        QVariantMap aps;
    };
    // "custom" counts only when it is a map. adsHex is kept as written in either case, and is
    // cleared when it has nine characters, a non-hex letter, a number or empty text. "aps" is
    // returned only when it is a map. A "chart" key marks a chart message even when its value is
    // null. A message is dropped when it is not text, holds a control character or U+202E, or has
    // 2001 characters, while HTML is kept as plain text.
    const QList<Case> cases = {
        {"alert", {{"aps", aps}, {"custom", QVariantMap{{"adshex", "4CA1B2"}}}}, true, "4CA1B2", false, QString(), aps},
        {"lowerCaseHex", custom({{"adshex", "abc123"}}), true, "abc123", false, QString(), {}},
        {"hexTooLong", custom({{"adshex", "ABCDEF123"}}), true, "", false, QString(), {}},
        {"hexNotHex", custom({{"adshex", "ABC12G"}}), true, "", false, QString(), {}},
        {"hexNumber", custom({{"adshex", 123456}}), true, "", false, QString(), {}},
        {"hexEmpty", custom({{"adshex", ""}}), true, "", false, QString(), {}},
        {"customNotDictionary", {{"custom", "adshex=ABC123"}}, false, "", false, QString(), {}},
        {"customList", {{"custom", QVariantList{"adshex", "ABC123"}}}, false, "", false, QString(), {}},
        {"apsText", {{"aps", "Alert"}, {"custom", QVariantMap{{"adshex", "ABC123"}}}}, true, "ABC123", false, QString(), {}},
        {"chart", custom({{"chart", 1}, {"message", "New charts\nfor EGLL"}}), true, "", true, QString("New charts\nfor EGLL"), {}},
        {"chartWithoutMessage", custom({{"chart", QVariant()}}), true, "", true, QString(), {}},
        {"messageNotText", custom({{"chart", 1}, {"message", QVariantMap{{"a", 1}}}}), true, "", true, std::nullopt, {}},
        {"messageControl", custom({{"chart", 1}, {"message", QString("bell\a")}}), true, "", true, std::nullopt, {}},
        {"messageOverride", custom({{"chart", 1}, {"message", QString::fromUtf8("abc\u202Edef")}}), true, "", true, std::nullopt, {}},
        {"messageTooLong", custom({{"chart", 1}, {"message", QString(2001, 'a')}}), true, "", true, std::nullopt, {}},
        {"messageHtmlIsPlainText", custom({{"chart", 1}, {"message", "<b>x</b>"}}), true, "", true, QString("<b>x</b>"), {}},
        {"empty", {}, false, "", false, QString(), {}},
    };
    for (const Case &c : cases) {
        const KVPushPayload payload(c.payload);
        EXPECT_EQ(payload.hasCustom(), c.hasCustom) << c.name;
        EXPECT_EQ(payload.adsHex(), c.adsHex) << c.name;
        EXPECT_EQ(payload.isChartMessage(), c.isChart) << c.name;
        // chartMessage is compared only when a custom map exists; cases without one set no
        // expectation for it.
        if (c.hasCustom) {
            EXPECT_EQ(payload.chartMessage(), c.message) << c.name;
        }
        EXPECT_EQ(payload.aps(), c.aps) << c.name;
    }
}

} // namespace
