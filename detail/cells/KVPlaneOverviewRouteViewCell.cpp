/*
 * Builds the route row from a fixed pool of fields: From and To first, then kMaxStops Via fields
 * that start hidden. setData shows only as many Via fields as the route has middle entries, up to
 * kMaxStops, and moves the To field down below the last one shown. heightWithData gives the
 * matching row height from the same route list, so the table should call it with the list it later
 * passes to setData.
 */
#include "detail/cells/KVPlaneOverviewRouteViewCell.h"

#include "detail/cells/KVDetailValueLabel.h"
#include "platform/foundation/Localization.h"

#include <cmath>

namespace {

// Field positions: 0 From, 1 To, 2.. the stops.
constexpr int kFrom = 0;
constexpr int kTo = 1;
constexpr qreal kTop = 6;
constexpr qreal kLine = 16;

} // namespace

KVPlaneOverviewRouteViewCell::KVPlaneOverviewRouteViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("RouteViewCell"), parent)
{
    // To starts one line plus 6 points below From; each Via field sits at kTop + kLine * i, so
    // stop 1 takes the place just above where To stood.
    QList<Field> fields{{QStringLiteral("From"), 0, 1, kTop, true}, {QStringLiteral("To"), 0, 1, kTop + kLine + 6, true}};
    for (int i = 1; i <= kMaxStops; ++i)
        fields.append({QStringLiteral("Via (%1)").arg(i), 0, 1, kTop + kLine * i, true});
    addFields(fields);
    for (int i = 1; i <= kMaxStops; ++i)
        setFieldVisible(kTo + i, false);
    valueLabels()[kFrom]->setText(platform::localized(QStringLiteral("Unknown")));
    valueLabels()[kTo]->setText(platform::localized(QStringLiteral("Unknown")));
}

qreal KVPlaneOverviewRouteViewCell::heightWithData(const std::optional<QStringList> &route)
{
    if (!route || route->size() <= 2)
        return 46;
    return 46 + 16 * (route->size() - 2);
}

void KVPlaneOverviewRouteViewCell::setData(const QVariantList &values)
{
    const QStringList route = values.value(0).toStringList();
    const int n = int(route.size());
    QString from = platform::localized(QStringLiteral("Unknown"));
    QString to = from;
    // An empty or single-entry list leaves both ends Unknown rather than showing the one name as
    // both origin and destination.
    if (n > 1) {
        from = route.first();
        to = route.last();
    }
    // Middle entries only: 5 entries give 3 stops, 0 or 1 entries give -1 clamped to 0, and more
    // than 11 entries show only the first 9 stops.
    const int stops = std::clamp(n - 2, 0, kMaxStops);
    for (int i = 1; i <= kMaxStops; ++i) {
        // Stops that a shorter route no longer uses are hidden again.
        const bool used = i <= stops;
        setFieldVisible(kTo + i, used);
        if (used)
            valueLabels()[kTo + i]->setText(route[i]);
    }
    valueLabels()[kFrom]->setText(from);
    valueLabels()[kTo]->setText(to);
    // With 3 stops To sits at 6 + 16 * 4 = 70; with none it goes back to 6 + 16 + 6 = 28, its
    // place in the constructor.
    setFieldTop(kTo, kTop + kLine * (stops + 1) + (stops == 0 ? 6 : 0));
    KVDetailTableViewCell::setData(values);
}

QString KVPlaneOverviewRouteViewCell::fromText() const
{
    return valueLabels()[kFrom]->text();
}

QString KVPlaneOverviewRouteViewCell::toText() const
{
    return valueLabels()[kTo]->text();
}

QStringList KVPlaneOverviewRouteViewCell::visibleStops() const
{
    QStringList out;
    for (int i = 1; i <= kMaxStops; ++i)
        if (!valueLabels()[kTo + i]->isHidden())
            out.append(valueLabels()[kTo + i]->text());
    return out;
}
