/*
 * Lays out the operation row, whose two class lists wrap at kClassWidth. setData measures their
 * text once, and layoutSubviews stacks the freight caption and list under the passenger list by
 * those sizes. heightWithData measures the same texts statically, so the table can size the row
 * from values alone. Both paths go through classFont and classTextSize, so height and layout agree
 * only while the labels keep that font.
 */
#include "detail/tabs/flight/KVPlaneFlightOperationViewCell.h"

#include "detail/cells/KVDetailTypeLabel.h"
#include "detail/cells/KVDetailValueLabel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/TextMeasurer.h"

#include <limits>

namespace {

// The class lists' captions start at this top; their text begins kCaptionHeight further down.
constexpr qreal kPassengerCaptionTop = 70;
constexpr qreal kCaptionHeight = 14;

} // namespace

KVPlaneFlightOperationViewCell::KVPlaneFlightOperationViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("OperationViewCell"), parent)
{
    // The freight caption is given the passenger caption's top here. layoutSubviews moves it below
    // the passenger list once that list's height is known.
    addFields({{QStringLiteral("Days of Operation"), 0, 0.5, 4, false},
               {QStringLiteral("Service Type"), 0.5, 0.5, 4, false},
               {QStringLiteral("Available Seats"), 0, 0.5, 36, false},
               {QStringLiteral("Freight Capacity (Tons)"), 0.5, 0.5, 36, false},
               {QStringLiteral("Passenger Class"), 0, 1, kPassengerCaptionTop, false},
               {QStringLiteral("Freight Classes"), 0, 1, kPassengerCaptionTop, false}});
    for (int field : {PassengerClasses, FreightClasses}) {
        // Zero lines lets each list take as many lines as its wrapped text needs.
        valueLabels()[field]->setFont(classFont());
        valueLabels()[field]->setNumberOfLines(0);
    }
}

QFont KVPlaneFlightOperationViewCell::classFont()
{
    return platform::Fonts::fontWithName(QStringLiteral("Collator"), 10);
}

QSizeF KVPlaneFlightOperationViewCell::classTextSize(const QString &text)
{
    // The unbounded height lets the text wrap at kClassWidth, so the returned height counts every
    // line.
    return platform::TextMeasurer::shared().sizeWithFont(
        text, classFont(), QSizeF(kClassWidth, std::numeric_limits<qreal>::max()), platform::LineBreakMode::WordWrap);
}

qreal KVPlaneFlightOperationViewCell::heightWithData(const QVariantList &values)
{
    const QVariant passenger = values.value(PassengerClasses);
    const QVariant freight = values.value(FreightClasses);
    // A null value adds no height. For example, if each list measured 13 high, the row would be
    // 113 + 13 + 13 = 139.
    const qreal passengerHeight = passenger.isNull() ? 0 : classTextSize(textOf(passenger)).height();
    const qreal freightHeight = freight.isNull() ? 0 : classTextSize(textOf(freight)).height();
    return kBaseHeight + passengerHeight + freightHeight;
}

void KVPlaneFlightOperationViewCell::setData(const QVariantList &values)
{
    KVDetailTableViewCell::setData(values);
    fillValues(values);
    // Measured from the labels' text after fillValues, so the sizes match what is shown.
    m_passengerSize = classTextSize(valueLabels()[PassengerClasses]->text());
    m_freightSize = classTextSize(valueLabels()[FreightClasses]->text());
    // Schedules layoutSubviews to apply the new sizes.
    setNeedsLayout();
}

void KVPlaneFlightOperationViewCell::layoutSubviews()
{
    // The base places every field first; the passenger list and the freight caption and list are
    // then moved by the measured sizes.
    KVDetailTableViewCell::layoutSubviews();
    const int left = 10;
    KVDetailValueLabel *passenger = valueLabels()[PassengerClasses];
    // The passenger list starts at 70 + 14 = 84.
    const qreal passengerTop = kPassengerCaptionTop + kCaptionHeight;
    passenger->setGeometry(left, int(passengerTop), int(m_passengerSize.width()), int(m_passengerSize.height()));
    KVDetailTypeLabel *freightCaption = captionLabels()[FreightClasses];
    // For example, a 26-high passenger list puts the freight caption at 84 + 26 + 5 = 115 and the
    // freight list at 115 + 14 + 2 = 131.
    const qreal freightCaptionTop = passengerTop + m_passengerSize.height() + 5;
    freightCaption->setGeometry(left, int(freightCaptionTop), freightCaption->width(), int(kCaptionHeight));
    valueLabels()[FreightClasses]->setGeometry(left, int(freightCaptionTop + kCaptionHeight + 2),
                                               int(m_freightSize.width()), int(m_freightSize.height()));
}
