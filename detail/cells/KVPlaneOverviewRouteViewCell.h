#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

#include <QStringList>

// The route of a flight: "From", up to nine "Via" stops and "To"; the row grows with the stops.
class KVPlaneOverviewRouteViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr int kMaxStops = 9;

    explicit KVPlaneOverviewRouteViewCell(QWidget *parent = nullptr);

    // [route list]: origin, stops, destination.
    void setData(const QVariantList &values) override;
    static qreal heightWithData(const std::optional<QStringList> &route);

    QString fromText() const;
    QString toText() const;
    // The stops shown, in order.
    QStringList visibleStops() const;
};
