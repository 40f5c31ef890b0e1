/*
 * Supplies the two rows of the Airline tab. The first row holds the airline name and callsign, and
 * the second holds the country. Each row's height is the fixed height of its cell class. Each cell
 * is dequeued by reuse identifier and filled from the detail controller's model at the moment the
 * table asks for it.
 */
#include "detail/tabs/airline/KVPlaneAirlineViewController.h"

#include "detail/KVPlaneDetailViewController.h"
#include "detail/tabs/airline/KVPlaneAirlineCountryViewCell.h"
#include "detail/tabs/airline/KVPlaneAirlineGeneralViewCell.h"
#include "platform/foundation/Localization.h"

KVPlaneAirlineViewController::KVPlaneAirlineViewController(QObject *parent)
    : KVPlaneDetailTableViewController({KVPlaneDetailViewController::kMetadataUpdated}, parent)
{
}

qreal KVPlaneAirlineViewController::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath)
{
    switch (indexPath.row) {
    case General:
        return KVPlaneAirlineGeneralViewCell::height();
    case Country:
        return KVPlaneAirlineCountryViewCell::height();
    // Any row index outside the enum gets zero height.
    default:
        return 0;
    }
}

platform::TableViewCell *KVPlaneAirlineViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                              const platform::IndexPath &indexPath)
{
    KVPlaneDetailViewController *detail = detailController();
    // A missing callsign or country shows the localized "Unknown". A missing airline name shows an
    // empty text instead.
    const QString unknown = platform::localized(QStringLiteral("Unknown"));
    if (indexPath.row == General) {
        auto *cell = dequeue<KVPlaneAirlineGeneralViewCell>(tableView, QStringLiteral("GeneralViewCell"));
        // With no detail controller, the name is empty and the callsign and country fall back to
        // "Unknown", so both rows still render.
        const auto name = detail ? detail->model().airlineSQLName() : std::nullopt;
        const QString callsign = detail ? detail->model().airlineCallsign() : QString();
        cell->setData({name.value_or(QString()), callsign.isEmpty() ? unknown : callsign});
        return cell;
    }
    if (indexPath.row == Country) {
        auto *cell = dequeue<KVPlaneAirlineCountryViewCell>(tableView, QStringLiteral("CountryViewCell"), true);
        const QString country = detail ? detail->model().airlineCountry() : QString();
        cell->setData({country.isEmpty() ? unknown : country});
        return cell;
    }
    // For an unexpected row, a plain empty cell is returned so the table never receives null.
    return new platform::TableViewCell;
}
