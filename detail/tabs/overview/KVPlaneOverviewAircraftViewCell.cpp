/*
 * Shows three labelled aircraft values down the left of the cell, with the technical drawing
 * scaled into the space beside them. setData fills the labels from a value list, and
 * layoutSubviews sizes and centres the image on each layout.
 */
#include "detail/tabs/overview/KVPlaneOverviewAircraftViewCell.h"

#include "detail/cells/KVDetailValueLabel.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"

#include <QStringList>

KVPlaneOverviewAircraftViewCell::KVPlaneOverviewAircraftViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("AircraftViewCell"), parent)
{
    // All three fields use the same 0.45 share and differ only in their third number (6, 44, 82),
    // which leaves the right part of the width free for the drawing.
    addFields({{QStringLiteral("Aircraft"), 0, 0.45, 6, false},
               {QStringLiteral("Manufacturer"), 0, 0.45, 44, false},
               {QStringLiteral("Aircraft Model"), 0, 0.45, 82, false}});
    m_planeImageView = new platform::ImageView(contentView());
}

void KVPlaneOverviewAircraftViewCell::setData(const QVariantList &values)
{
    // With fewer than two values the labels keep their old text.
    if (values.size() < 2)
        return;
    const QStringList names = values.value(1).toStringList();
    valueLabels()[0]->setText(textOf(values.value(0)));
    // Label 2 joins the first two names with a space, and fewer than two names show N/A; label 1
    // takes the third value.
    valueLabels()[2]->setText(names.size() >= 2 ? platform::format(QStringLiteral("%@ %@"), names[0], names[1])
                                                : platform::localized(QStringLiteral("N/A")));
    valueLabels()[1]->setText(textOf(values.value(2)));
}

void KVPlaneOverviewAircraftViewCell::layoutSubviews()
{
    KVDetailTableViewCell::layoutSubviews();
    const int w = contentView()->width();
    const QSizeF image = m_planeImageView->image().size();
    // Example with w = 320: areaW = int(176) - 10 = 166 and areaH = 125 - 16 = 109. A 400x200
    // image scales to 166x83 and is placed at x = 144 + 0 = 144, y = 8 + 13 = 21.
    const int areaW = int(w * 0.55) - 10, areaH = int(kHeight) - 16;
    // An image with no size fills the whole area.
    QSizeF fit = image.isEmpty() ? QSizeF(areaW, areaH) : image.scaled(QSizeF(areaW, areaH), Qt::KeepAspectRatio);
    m_planeImageView->setGeometry(int(w * 0.45 + (areaW - fit.width()) / 2), int(8 + (areaH - fit.height()) / 2),
                                  int(fit.width()), int(fit.height()));
}
