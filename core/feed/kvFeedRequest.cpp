/*
 * Builds the request paths for the live feed. The route type comes from the ICAOType setting,
 * FAAData fills the FAA parameter, and map bounds become four comma-separated, percent-encoded
 * numbers. Nothing is cached, so a settings change shows up in the next path built.
 */
#include "core/feed/kvFeedRequest.h"

#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/foundation/Value.h"

namespace {

// Each number is encoded on its own, so the commas that boundsText places between numbers stay
// literal separators.
QString numberItem(double value)
{
    return platform::percentEncodeQueryValue(platform::numberText(value));
}

} // namespace

QString kvFeedRequest::routeType()
{
    return kvSettingsManager::sharedInstance().ICAOType() == 1 ? QStringLiteral("IATA") : QStringLiteral("ICAO");
}

QString kvFeedRequest::wholeWorldPath(std::optional<double> timeStamp)
{
    return platform::format(QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=%@&FAA=%i&ts=%i"),
                            platform::percentEncodeQueryValue(routeType()),
                            kvSettingsManager::sharedInstance().FAAData(),
                            timeStamp ? platform::intValue(*timeStamp) : 0);
}

QString kvFeedRequest::boundsPath(const platform::GeoBounds &bounds)
{
    return platform::format(QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=%@&bounds=%@&FAA=%i"),
                            platform::percentEncodeQueryValue(routeType()), boundsText(bounds),
                            kvSettingsManager::sharedInstance().FAAData());
}

QString kvFeedRequest::boundsText(const platform::GeoBounds &bounds)
{
    // The order is north, south, east, west. Bounds 51.5, 51.3, 0.1 and -0.2 give those four
    // number texts joined by commas.
    return platform::format(QStringLiteral("%@,%@,%@,%@"), numberItem(bounds.north), numberItem(bounds.south),
                            numberItem(bounds.east), numberItem(bounds.west));
}
