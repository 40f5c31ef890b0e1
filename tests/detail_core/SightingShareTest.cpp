/*
 * Checks the static helpers of KVSightingShare: the share link built from the stored site setting
 * and a callsign, the share text, the image scale limited by a pixel budget, and the debug mail
 * body. shareLink reads the standard UserDefaults store, so the link test writes or removes the
 * setting before each call and removes it again at the end.
 */
#include "core/detail/KVSightingShare.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SightingShare, TheLinkCarriesTheCallsignAsOnePathSegmentBelowTheSiteSetting)
{
    auto &defaults = platform::UserDefaults::standard();
    struct Case {
        const char *setting; // null: no setting
        const char *callsign;
        const char *link;
    };
    // A setting counts only as an http or https address without a query; any other setting, an
    // empty one or none falls back to the default site. The callsign is encoded as one segment: /,
    // ?, #, & and space stay inside it, ../ cannot climb a level, and non-ASCII text goes as UTF-8
    // bytes.
    const Case cases[] = {
        {nullptr, "BAW123", "http://www.korvane.com/flight/BAW123"},
        {nullptr, "BA 12/3?#&", "http://www.korvane.com/flight/BA%2012%2F3%3F%23%26"},
        {nullptr, "ü", "http://www.korvane.com/flight/%C3%BC"},
        {"https://spotting.example.org/korvane", "EZY1", "https://spotting.example.org/korvane/flight/EZY1"},
        {"http://example.net/", "../x", "http://example.net/flight/..%2Fx"},
        {"javascript:alert(1)", "EZY1", "http://www.korvane.com/flight/EZY1"},
        {"ftp://example.org/", "EZY1", "http://www.korvane.com/flight/EZY1"},
        {"https://example.org/?q=1", "EZY1", "http://www.korvane.com/flight/EZY1"},
        {"", "EZY1", "http://www.korvane.com/flight/EZY1"},
    };
    for (const Case &c : cases) {
        if (c.setting)
            defaults.setString(QString::fromUtf8(c.setting), KVSightingShare::kSiteAddressKey);
        else
            defaults.removeObjectForKey(KVSightingShare::kSiteAddressKey);
        EXPECT_EQ(KVSightingShare::shareLink(QString::fromUtf8(c.callsign)).toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.link))
            << (c.setting ? c.setting : "(none)") << " " << c.callsign;
    }
    // Leaves the shared store without the key for any later test.
    defaults.removeObjectForKey(KVSightingShare::kSiteAddressKey);
}

TEST(SightingShare, TheTextNamesRegistrationAndCallsignAsGiven)
{
    // The registration comes first, then the callsign in brackets.
    EXPECT_EQ(KVSightingShare::shareText(QStringLiteral("G-EUPT"), QStringLiteral("BAW12")),
              QStringLiteral("Spotted! G-EUPT (BAW12) using Korvane"));
    // Outside text is never read as a format.
    EXPECT_EQ(KVSightingShare::shareText(QStringLiteral("%@"), QStringLiteral("%1")),
              QStringLiteral("Spotted! %@ (%1) using Korvane"));
}

TEST(SightingShare, TheImageScaleKeepsThePictureWithinItsPixelBudget)
{
    struct Case {
        QSizeF size;
        qreal screen;
    };
    // The cases cover a picture that fits, a larger screen scale, two tall pictures that must be
    // scaled down, and a zero size.
    const Case cases[] = {{{320, 900}, 2}, {{320, 900}, 3}, {{320, 60000}, 2}, {{320, 2000000}, 2}, {{0, 0}, 2}};
    for (const Case &c : cases) {
        const qreal scale = KVSightingShare::shareImageScale(c.size, c.screen);
        EXPECT_LE(scale, c.screen);
        EXPECT_GT(scale, 0);
        // A zero side counts as 1, so the empty size still gives a positive area to check. The
        // 0.01 % slack allows for rounding in the scale.
        const double pixels = std::max<qreal>(1, c.size.width()) * scale * std::max<qreal>(1, c.size.height()) * scale;
        EXPECT_LE(pixels, double(KVSightingShare::kMaxSharePixels) * 1.0001) << c.size.height();
    }
    // A 320 × 900 picture at scale 2 is 1,152,000 pixels. It fits the budget, so the screen scale
    // is returned unchanged.
    EXPECT_EQ(KVSightingShare::shareImageScale({320, 900}, 2), 2);
}

TEST(SightingShare, TheDebugMailHasItsPartsInOrderAndOnlyThoseItHas)
{
    const QVariantMap device{{"uuid", "1b4e28ba-2fa1-11d2-883f-0016d3cca427"}, {"push_token", "ab12"}};
    const QString without = KVSightingShare::debugMailBody(device, QStringLiteral("<QUILPlane 400a0b>"), std::nullopt,
                                                           std::nullopt);
    // The body opens with the description prompt and a divider, then the device map in braces, one
    // indented key per line.
    EXPECT_TRUE(without.startsWith(QStringLiteral("Description of the issue (if anything to report):\n\n\n"
                                                  "------------------\n\nDevice info:\n{\n")));
    EXPECT_TRUE(without.contains(QStringLiteral("    push_token = ab12;\n")));
    EXPECT_TRUE(without.contains(QStringLiteral("    uuid = \"1b4e28ba-2fa1-11d2-883f-0016d3cca427\";\n")));
    EXPECT_TRUE(without.contains(QStringLiteral("Raw marker data:\n<QUILPlane 400a0b>\n\n")));
    EXPECT_FALSE(without.contains(QStringLiteral("Parsed OAG data:")));
    EXPECT_FALSE(without.contains(QStringLiteral("Raw Metadata:")));

    // The OAG block and raw metadata appear only when given, and after the raw marker data. A null
    // value prints as <null>, and a list prints as an indented block in parentheses.
    const QString with = KVSightingShare::debugMailBody(
        device, QStringLiteral("p"), QVariantMap{{"flight", "BA1"}},
        QVariantMap{{"route", QVariantList{"LHR", 3}}, {"note", QVariant()}});
    const auto oag = with.indexOf(QStringLiteral("Parsed OAG data:\n{\n    flight = BA1;\n}\n\n"));
    const auto meta = with.indexOf(QStringLiteral("Raw Metadata:\n{\n    note = <null>;\n    route = (\n        LHR,\n"
                                                  "        3\n    );\n}\n\n"));
    EXPECT_GT(oag, with.indexOf(QStringLiteral("Raw marker data:")));
    EXPECT_GT(meta, oag);
}

} // namespace
