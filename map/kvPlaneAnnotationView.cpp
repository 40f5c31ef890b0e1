/*
 * Draws an aircraft's marker from two sources: a label box chosen from the label settings and the
 * aircraft's feed row, and a marker image from the shared marker manager, turned to the heading
 * step and centred at the top. Each draw() records what it drew as a Drawing. requiresRedraw()
 * checks the aircraft's current heading step, icon, colour and label choice against that record,
 * without measuring any text.
 */
#include "map/kvPlaneAnnotationView.h"

#include "core/markers/kvPlaneMarkerManager.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"

#include "map/kvMapView.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr const char *kNoRegistration = "z.NO-REG";

// The label's text and style without measuring it (the cheap part, for the redraw check).
struct LabelChoice {
    QString text;
    bool highVisibility = false;
};

// A ShowFlightNo of 0 or less hides the label, 2 picks the high-visibility style and any other
// positive value the normal one; a null text from labelText also means no label.
std::optional<LabelChoice> chooseLabel(const QUILPlane &plane)
{
    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    const int showFlightNo = settings.ShowFlightNo();
    if (showFlightNo <= 0)
        return std::nullopt;
    const QString text = kvPlaneAnnotationView::labelText(plane, settings.DisplayType());
    if (text.isNull())
        return std::nullopt;
    return LabelChoice{text, showFlightNo == 2};
}

} // namespace

kvPlaneAnnotationView::kvPlaneAnnotationView(std::shared_ptr<platform::MapAnnotation> annotation,
                                             const QString &reuseIdentifier)
    : platform::MapAnnotationView(std::move(annotation), reuseIdentifier)
{
    setSize(QSizeF(kWidth, kHeight));
    setNeedsDisplay();
}

kvPlaneAnnotationView::~kvPlaneAnnotationView() = default;

void kvPlaneAnnotationView::setAnnotation(std::shared_ptr<platform::MapAnnotation> annotation)
{
    platform::MapAnnotationView::setAnnotation(std::move(annotation));
    setNeedsDisplay();
}

void kvPlaneAnnotationView::prepareForReuse()
{
    platform::MapAnnotationView::prepareForReuse();
    setNeedsDisplay();
}

std::shared_ptr<QUILPlane> kvPlaneAnnotationView::plane() const
{
    return std::dynamic_pointer_cast<QUILPlane>(annotation());
}

QVariantList kvPlaneAnnotationView::getPlaneImageArray() const
{
    const auto aircraft = plane();
    if (!aircraft)
        return {};
    // The same rule as the aircraft's own image array.
    return kvPlaneMarkerManager::sharedInstance().planeImageArray(*aircraft);
}

QString kvPlaneAnnotationView::labelText(const QUILPlane &plane, int displayType)
{
    // A null QString returned from the lambda means no label. With displayType 1, an actual flight
    // number of two characters falls back to the callsign, and the three-character minimum then
    // applies to whichever text was picked.
    return plane.readRow([displayType](const FeedRow &row) -> QString {
        QString text;
        switch (displayType) {
        case 0:
            if (row.planeReg == QLatin1String(kNoRegistration))
                return {};
            text = row.planeReg;
            break;
        case 1:
            text = row.planeActualFlightNo.size() > 2 ? row.planeActualFlightNo : row.planeFlightNo;
            break;
        case 2:
            text = row.planeFlightNo;
            break;
        default:
            return {};
        }
        if (text.size() < 3)
            return {};
        return text;
    });
}

std::optional<kvPlaneAnnotationView::Label> kvPlaneAnnotationView::labelFor(const QUILPlane &plane)
{
    const auto choice = chooseLabel(plane);
    if (!choice)
        return std::nullopt;
    return Label{choice->text, choice->highVisibility, kvPlaneMarkerManager::labelBoxWidth(choice->text)};
}

bool kvPlaneAnnotationView::requiresRedraw() const
{
    const auto aircraft = plane();
    if (!aircraft)
        return false;
    // This is checked before the drawing record, so a heading change asks for a redraw even before
    // the first draw(); comparing steps keeps small turns within one step from causing a redraw.
    if (QUILPlane::headingStep(aircraft->heading()) != m_heading)
        return true;
    if (!m_lastDrawing)
        return false;
    // The marker also changes when the aircraft's type, data type or label text changes, or
    // when the colour or label settings do.
    const QVariantList array = getPlaneImageArray();
    // An array without exactly three elements skips the icon and colour comparison instead of
    // forcing a redraw.
    if (array.size() == 3
        && (array.at(0).toString() != m_lastDrawing->iconName || array.at(1).toString() != m_lastDrawing->colour))
        return true;
    const auto label = chooseLabel(*aircraft);
    const auto &drawn = m_lastDrawing->label;
    if (label.has_value() != drawn.has_value())
        return true;
    // The box width is not compared, since it follows from the text.
    return label && (label->text != drawn->text || label->highVisibility != drawn->highVisibility);
}

kvMapView *kvPlaneAnnotationView::rootMapView() const
{
    // Only a kvMapView is ever stored.
    return static_cast<kvMapView *>(m_rootMapView.data());
}

void kvPlaneAnnotationView::setRootMapView(kvMapView *mapView)
{
    m_rootMapView = mapView;
}

void kvPlaneAnnotationView::draw(QPainter &painter)
{
    const auto aircraft = plane();
    if (!aircraft) {
        // Without an aircraft nothing is drawn and no record is kept.
        m_lastDrawing.reset();
        return;
    }
    Drawing drawing;
    const double width = size().width();

    if (const auto label = labelFor(*aircraft)) {
        drawing.labelBox = kvPlaneMarkerManager::drawCachedLabelBox(painter, label->text, label->highVisibility, width,
                                                                    label->boxWidth);
        drawing.label = label;
    }

    const QVariantList array = getPlaneImageArray();
    if (array.size() == 3) {
        drawing.iconName = array.at(0).toString();
        drawing.colour = array.at(1).toString();
        drawing.step = QUILPlane::headingStep(array.at(2).toInt());
        // m_heading follows the step actually drawn from the image array, which requiresRedraw()
        // compares against the aircraft's current heading.
        m_heading = drawing.step;
        const QImage icon = kvPlaneMarkerManager::sharedInstance().rotatedImageNamed(drawing.iconName, drawing.step,
                                                                                  drawing.colour);
        if (!icon.isNull()) {
            const QSizeF iconSize = icon.deviceIndependentSize();
            // A width of 50, an icon 30 wide and a centre offset of 3.5 give 13.5, truncated to
            // 13, so the icon starts on a whole point; truncation goes toward zero for negative
            // values.
            const double x = std::trunc(width / 2.0 - iconSize.width() / 2.0 + centerOffset().x());
            drawing.iconRect = QRectF(QPointF(x, 0.0), iconSize);
            drawing.iconDrawn = true;
            painter.drawImage(drawing.iconRect, icon);
        }
    }
    // The record is replaced even when no icon was drawn, so iconDrawn being false and a null
    // iconRect show that case.
    m_lastDrawing = std::move(drawing);
}
