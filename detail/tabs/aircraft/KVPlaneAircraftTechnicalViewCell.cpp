/*
 * Lays out a caption, a technical-drawing image view and seven fields on two lines below the
 * drawing. The fields start at 20 plus the 80-point drawing height. layoutSubviews scales the
 * drawing to fit an 80-point band between 10-point side margins and centres it there, so it has to
 * run again after each change of image.
 */
#include "detail/tabs/aircraft/KVPlaneAircraftTechnicalViewCell.h"

#include "detail/cells/KVDetailTypeLabel.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr qreal kDrawingHeight = 80;

} // namespace

KVPlaneAircraftTechnicalViewCell::KVPlaneAircraftTechnicalViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("TechnicalViewCell"), parent)
{
    auto *caption = new KVDetailTypeLabel(11, contentView());
    caption->setText(platform::format(QStringLiteral("%@:"), platform::localized(QStringLiteral("Plane Technical Drawing"))));
    caption->setGeometry(10, 4, 300, 14);
    m_planeImageView = new platform::ImageView(contentView());
    // The first line of fields sits at 100 and the second at 140, both below the drawing band,
    // which runs from 18 to 98.
    const qreal top = 20 + kDrawingHeight;
    addFields({{QStringLiteral("Construction Number"), 0, 0.25, top, false},
               {QStringLiteral("Line Number"), 0.25, 0.25, top, false},
               {QStringLiteral("Model Number"), 0.5, 0.25, top, false},
               {QStringLiteral("Series Number"), 0.75, 0.25, top, false},
               {QStringLiteral("Roll Out Date"), 0, 0.33, top + 40, false},
               {QStringLiteral("First Flight"), 0.33, 0.33, top + 40, false},
               {QStringLiteral("First delivered"), 0.66, 0.34, top + 40, false}});
}

void KVPlaneAircraftTechnicalViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}

void KVPlaneAircraftTechnicalViewCell::layoutSubviews()
{
    KVDetailTableViewCell::layoutSubviews();
    const int w = contentView()->width() - 20;
    const QSizeF image = m_planeImageView->image().size();
    // An empty or null image gives a zero-size view. Otherwise, for example, a 400x100 drawing in
    // a 280x80 box scales to 280x70 and lands at x 10, y 18 + 5 = 23.
    const QSizeF fit = image.isEmpty() ? QSizeF(0, 0) : image.scaled(QSizeF(w, kDrawingHeight), Qt::KeepAspectRatio);
    m_planeImageView->setGeometry(int(10 + (w - fit.width()) / 2), int(18 + (kDrawingHeight - fit.height()) / 2),
                                  int(fit.width()), int(fit.height()));
}
