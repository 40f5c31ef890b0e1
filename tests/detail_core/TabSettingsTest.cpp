#include "core/detail/KVPlaneDetailTabSettings.h"

#include <gtest/gtest.h>

namespace {

const QStringList kBuilt{"Overview", "Aircraft", "Flight", "Aircraft History", "Departures", "Airline", "Photos",
                         "Create Alert"};

TEST(PlaneDetailTabSettings, SavedOrderPutsTheNamedTabsFirst)
{
    EXPECT_EQ(KVPlaneDetailTabSettings::orderFor(QVariantList{"Photos", "Flight"}, kBuilt),
              (QList<int>{6, 2, 0, 1, 3, 4, 5, 7}));
    EXPECT_EQ(KVPlaneDetailTabSettings::orderFor(QStringList{"Create Alert"}, kBuilt),
              (QList<int>{7, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(PlaneDetailTabSettings, SavedOrderThatDoesNotFitFallsBackToTheBuiltOrder)
{
    const QList<int> built{0, 1, 2, 3, 4, 5, 6, 7};
    for (const QVariant &saved : {QVariant(), QVariant(QStringLiteral("Photos")), QVariant(QVariantList{"Photos", 3}),
                                  QVariant(QVariantList{"Photos", "Radar"})})
        EXPECT_EQ(KVPlaneDetailTabSettings::orderFor(saved, kBuilt), built) << saved.toString().toStdString();
}

TEST(PlaneDetailTabSettings, SelectedIndexMustBeAWholeNumberInRange)
{
    struct Case {
        QVariant saved;
        int expected;
    };
    for (const Case &c : {Case{3, 3}, Case{7, 7}, Case{8, 0}, Case{-1, 0}, Case{2.5, 0}, Case{QString("2"), 0},
                          Case{QVariant(), 0}, Case{qlonglong(5), 5}})
        EXPECT_EQ(KVPlaneDetailTabSettings::selectedIndexFor(c.saved, 8), c.expected) << c.saved.toString().toStdString();
}

} // namespace
