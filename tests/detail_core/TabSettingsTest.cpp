/*
 * Checks how KVPlaneDetailTabSettings turns saved settings into a tab order and a selected index
 * for the built list of titles. orderFor returns indices into that list: titles named in the saved
 * list come first in saved order, then the rest in built order. selectedIndexFor accepts only a
 * whole number below the tab count.
 */
#include "core/detail/KVPlaneDetailTabSettings.h"

#include <gtest/gtest.h>

namespace {

// orderFor's indices point into this list; for example, 6 is Photos and 2 is Flight.
const QStringList kBuilt{"Overview", "Aircraft", "Flight", "Aircraft History", "Departures", "Airline", "Photos",
                         "Create Alert"};

TEST(PlaneDetailTabSettings, SavedOrderPutsTheNamedTabsFirst)
{
    EXPECT_EQ(KVPlaneDetailTabSettings::orderFor(QVariantList{"Photos", "Flight"}, kBuilt),
              (QList<int>{6, 2, 0, 1, 3, 4, 5, 7}));
    EXPECT_EQ(KVPlaneDetailTabSettings::orderFor(QStringList{"Create Alert"}, kBuilt),
              (QList<int>{7, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(PlaneDetailTabSettings, SavedOrderThatIsNoListFallsBackToTheBuiltOrder)
{
    const QList<int> built{0, 1, 2, 3, 4, 5, 6, 7};
    // A null value, a single string, a number and a map are not lists, so each gives the built
    // order.
    for (const QVariant &saved : {QVariant(), QVariant(QStringLiteral("Photos")), QVariant(6), QVariant(QVariantMap{{"Photos", 1}})})
        EXPECT_EQ(KVPlaneDetailTabSettings::orderFor(saved, kBuilt), built) << saved.toString().toStdString();
}

// A title the tabs do not have (one of another version, say) or an entry that is no text is
// skipped; the tabs the order does name keep their places.
TEST(PlaneDetailTabSettings, SavedOrderSkipsEntriesThatNameNoTab)
{
    struct Case {
        QVariant saved;
        QList<int> expected;
    };
    // Matching is exact and case-sensitive. Unknown titles, empty text, numbers and nested lists
    // are skipped, and a repeated title is placed only once.
    for (const Case &c : {Case{QVariantList{"Photos", "Radar", "Flight"}, {6, 2, 0, 1, 3, 4, 5, 7}},
                          Case{QVariantList{"Radar", "Create Alert"}, {7, 0, 1, 2, 3, 4, 5, 6}},
                          Case{QVariantList{"Photos", 3, QVariantList{"Flight"}, "Airline"}, {6, 5, 0, 1, 2, 3, 4, 7}},
                          Case{QVariantList{"photos", "", "Photos", "Photos"}, {6, 0, 1, 2, 3, 4, 5, 7}},
                          Case{QVariantList{"Radar"}, {0, 1, 2, 3, 4, 5, 6, 7}},
                          Case{QStringList{"Radar", "Departures", "Overview"}, {4, 0, 1, 2, 3, 5, 6, 7}}})
        EXPECT_EQ(KVPlaneDetailTabSettings::orderFor(c.saved, kBuilt), c.expected)
            << c.saved.toStringList().join(',').toStdString();
}

TEST(PlaneDetailTabSettings, SelectedIndexMustBeAWholeNumberInRange)
{
    struct Case {
        QVariant saved;
        int expected;
    };
    // 0 to 7 is kept, including a long long 5. Out of range, a fraction, a numeric string and null
    // all give 0.
    for (const Case &c : {Case{3, 3}, Case{7, 7}, Case{8, 0}, Case{-1, 0}, Case{2.5, 0}, Case{QString("2"), 0},
                          Case{QVariant(), 0}, Case{qlonglong(5), 5}})
        EXPECT_EQ(KVPlaneDetailTabSettings::selectedIndexFor(c.saved, 8), c.expected) << c.saved.toString().toStdString();
}

} // namespace
