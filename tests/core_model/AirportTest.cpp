/*
 * Covers how QUILAirport::create reads rows of [name, city, country, iata, icao, latitude,
 * longitude]. It accepts numbers or numeric text as coordinates and falls back to the localized
 * "Unknown" for a missing title or subtitle; short, empty or "nan" rows make no airport. The
 * marker tests run the main queue by hand. Attaching a marker to an airport on the map queues one
 * update that sets the marker's title, snippet and position; the update does nothing if the marker
 * or the airport is gone.
 */
#include "core/model/QUILAirport.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Localization.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QVariantList rowFromJson(const char *json)
{
    // Parsing JSON text lets nulls and mixed types reach create as QVariants; text that is not a
    // JSON array gives an empty list.
    return QJsonDocument::fromJson(json).array().toVariantList();
}

struct AirportCase {
    const char *name;
    const char *row;
    const char *title;    // nullptr: the localized "Unknown"
    const char *subtitle; // nullptr: the localized "Unknown"
    double latitude;
    double longitude;
};

// The subtitle is "city, country", and a null in either makes the whole subtitle "Unknown". A null
// or numeric name makes the title "Unknown". A latitude like "north" reads as 0.
const AirportCase kAirportCases[] = {
    {"numbers", R"(["Heathrow","London","United Kingdom","LHR","EGLL",51.4775,-0.461389])",
     "Heathrow", "London, United Kingdom", 51.4775, -0.461389},
    {"numeric text latitude", R"(["Heathrow","London","United Kingdom","LHR","EGLL","51.47","-0.46"])",
     "Heathrow", "London, United Kingdom", 51.47, -0.46},
    {"null city", R"(["Gatwick",null,"United Kingdom","LGW","EGKK",51.15,-0.19])",
     "Gatwick", nullptr, 51.15, -0.19},
    {"null country", R"(["Gatwick","London",null,"LGW","EGKK",51.15,-0.19])",
     "Gatwick", nullptr, 51.15, -0.19},
    {"nil name", R"([null,"Crawley","United Kingdom","LGW","EGKK",51.15,-0.19])",
     nullptr, "Crawley, United Kingdom", 51.15, -0.19},
    {"non-text name", R"([42,"Crawley","United Kingdom","LGW","EGKK",51.15,-0.19])",
     nullptr, "Crawley, United Kingdom", 51.15, -0.19},
    {"non-numeric latitude", R"(["X","Y","Z","XXX","XXXX","north",10])", "X", "Y, Z", 0.0, 10.0},
};

TEST(Airport, RowsGiveTitlesSubtitlesAndCoordinates)
{
    const QString unknown = platform::localized(QStringLiteral("Unknown"));
    for (const AirportCase &c : kAirportCases) {
        SCOPED_TRACE(c.name);
        const auto airport = QUILAirport::create(rowFromJson(c.row));
        ASSERT_TRUE(airport);
        EXPECT_EQ(airport->title(), c.title ? QString::fromUtf8(c.title) : unknown);
        EXPECT_EQ(airport->subtitle(), c.subtitle ? QString::fromUtf8(c.subtitle) : unknown);
        EXPECT_DOUBLE_EQ(airport->coordinate().latitude, c.latitude);
        EXPECT_DOUBLE_EQ(airport->coordinate().longitude, c.longitude);
        // The map point must equal the platform projection of the stored coordinate.
        EXPECT_EQ(airport->mapPoint(), platform::mapPointForCoordinate(airport->coordinate()));
        EXPECT_FALSE(airport->addedAsAnnotation());
        EXPECT_FALSE(airport->hasGMapMarker());
    }
}

TEST(Airport, CodesAreKept)
{
    const auto airport = QUILAirport::create(rowFromJson(kAirportCases[0].row));
    ASSERT_TRUE(airport);
    EXPECT_EQ(airport->iata(), QStringLiteral("LHR"));
    EXPECT_EQ(airport->icao(), QStringLiteral("EGLL"));
    EXPECT_EQ(airport->city(), QStringLiteral("London"));
}

TEST(Airport, UnusableRowsMakeNoAirport)
{
    // Six elements, with no longitude, are too few; the "nan" latitude is rejected, unlike
    // "north", which reads as 0.
    EXPECT_FALSE(QUILAirport::create(rowFromJson(R"(["Heathrow","London","UK","LHR","EGLL",51.4])")));
    EXPECT_FALSE(QUILAirport::create({}));
    EXPECT_FALSE(QUILAirport::create(rowFromJson(R"(["A","B","C","D","E","nan",1])")));
}

class AirportMarker : public ::testing::Test {
protected:
    std::shared_ptr<platform::ManualExecutor> main = std::make_shared<platform::ManualExecutor>();
    // Only the main queue goes to the manual executor, so the airport's marker updates wait for
    // runAll.
    platform::ScopedExecutor scope{main, {platform::DispatchQueue::Kind::Main}};
    std::shared_ptr<QUILAirport> airport = QUILAirport::create(rowFromJson(kAirportCases[0].row));
    std::shared_ptr<platform::GMarker> marker = std::make_shared<platform::GMarker>();
};

TEST_F(AirportMarker, AMarkerOnAnAirportOnTheMapGetsItsTextsAndPositionOnTheMainQueue)
{
    airport->setAddedAsAnnotation(true);
    airport->setGMapMarker(marker);
    EXPECT_TRUE(marker->title().isEmpty()); // nothing happens before the main queue runs
    // Setting the marker on an airport already on the map queues exactly one step.
    ASSERT_EQ(main->pending(), 1u);
    main->runAll();
    EXPECT_EQ(marker->title(), QStringLiteral("Heathrow"));
    EXPECT_EQ(marker->snippet(), QStringLiteral("London, United Kingdom"));
    EXPECT_EQ(marker->position(), airport->coordinate());
}

TEST_F(AirportMarker, AMarkerOnAnAirportOffTheMapChangesNothing)
{
    // The airport was never added as an annotation, so nothing is queued.
    airport->setGMapMarker(marker);
    EXPECT_EQ(main->pending(), 0u);
    EXPECT_TRUE(marker->title().isEmpty());
}

TEST_F(AirportMarker, AQueuedUpdateSkipsAMarkerOrAnAirportThatIsGone)
{
    airport->setAddedAsAnnotation(true);
    airport->setGMapMarker(marker);
    std::weak_ptr<platform::GMarker> watch = marker;
    marker.reset();
    // The queued step still runs, but the expired watch shows it did not keep the marker alive.
    EXPECT_EQ(main->runAll(), 1u);
    EXPECT_TRUE(watch.expired());

    auto second = std::make_shared<platform::GMarker>();
    airport->setGMapMarker(second);
    // The airport is released before the queue runs; the step runs but leaves the new marker
    // untitled.
    airport.reset();
    EXPECT_EQ(main->runAll(), 1u);
    EXPECT_TRUE(second->title().isEmpty());
}

} // namespace
