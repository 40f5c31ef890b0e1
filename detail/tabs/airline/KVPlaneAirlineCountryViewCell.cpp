/*
 * Shows the airline's country as text in the left field and its flag in an image view over the
 * right field, whose value label is hidden. The flag is looked up by the country text plus ".png".
 * layoutSubviews fits the flag into a 40x24 box at the right field's left edge, so setData lays
 * out again after each change of image.
 */
#include "detail/tabs/airline/KVPlaneAirlineCountryViewCell.h"

#include "detail/cells/KVDetailValueLabel.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

KVPlaneAirlineCountryViewCell::KVPlaneAirlineCountryViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("CountryViewCell"), parent)
{
    addFields({{QStringLiteral("Country of Airline"), 0, 0.6, 7, false},
               {QStringLiteral("Country of Airline Flag"), 0.6, 0.4, 7, false}});
    m_flag = new platform::ImageView(contentView());
}

void KVPlaneAirlineCountryViewCell::setData(const QVariantList &values)
{
    const QString country = values.value(0).toString();
    valueLabels()[0]->setText(textOf(country));
    // Only the right field's value label is hidden; the flag view draws in its place.
    valueLabels()[1]->hide();
    // A country text naming no shipped flag leaves the view empty; a name with a folder part is
    // never looked up.
    const bool plainName = !country.isEmpty() && !country.contains(QLatin1Char('/')) && !country.contains(QLatin1Char('\\'));
    m_flag->setImage(plainName ? platform::Image::named(platform::format(QStringLiteral("%@.png"), country))
                               : platform::Image());
    layoutSubviews();
}

void KVPlaneAirlineCountryViewCell::layoutSubviews()
{
    KVDetailTableViewCell::layoutSubviews();
    const QSizeF image = m_flag->image().size();
    const QSizeF fit = image.isEmpty() ? QSizeF(0, 0) : image.scaled(QSizeF(40, 24), Qt::KeepAspectRatio);
    // The flag sits 10 points in from the 60% mark and 21 points down. For example, a 60x30 flag
    // scales to 40x20, and no image gives a zero-size view.
    m_flag->setGeometry(int(contentView()->width() * 0.6) + 10, 21, int(fit.width()), int(fit.height()));
}
