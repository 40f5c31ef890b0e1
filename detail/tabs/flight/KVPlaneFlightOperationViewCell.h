#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

#include <QFont>
#include <QSizeF>

// The days and kind of operation, seats, freight capacity and the passenger and freight
// classes; the two class lists may run over several lines and the row grows with them.
class KVPlaneFlightOperationViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    enum Field { Days, ServiceType, Seats, FreightCapacity, PassengerClasses, FreightClasses };
    // The width the class lists wrap at.
    static constexpr qreal kClassWidth = 290;
    // The row without the class lists' text: 85 above the passenger list and 28 between it
    // and the end of the freight list's caption.
    static constexpr qreal kBaseHeight = 113;

    explicit KVPlaneFlightOperationViewCell(QWidget *parent = nullptr);

    // [days, service type, seats, freight capacity, passenger classes, freight classes]
    void setData(const QVariantList &values) override;
    // The row's height for the same six values.
    static qreal heightWithData(const QVariantList &values);
    // The font the class lists are set and measured in.
    static QFont classFont();
    // The size a class list takes at kClassWidth.
    static QSizeF classTextSize(const QString &text);

    void layoutSubviews() override;

private:
    QSizeF m_passengerSize;
    QSizeF m_freightSize;
};
