/*
 * Lays out and runs the alert-creation form on top of AlertFormViewController's text field,
 * segmented control, map and main button, adding a kind selector and an explanation label. In
 * static-type mode the selector lists the aircraft's three own values and the text field is
 * hidden. In free-text mode it lists four kinds, and the explanation follows the selection.
 * createAlert turns the chosen segment into a type code and a value, checks the value, asks the
 * base for the area, and gives send() a closure that registers the alert.
 */
#include "screens/alerts/AlertCreator.h"

#include "core/push/APNSDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/map/MapView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"

#include <QWidget>

using namespace platform;

namespace {

// The free-text explanation of each kind segment.
QString freeTextExplanation(int segment)
{
    // One text per free-text segment, in the selector's order: Squawk, Type, Airline, Reg.
    static const char *const texts[] = {
        "Enter part or full squawk for alerts (e.g. 7700 for emergencies)",
        "Enter part or full type for alerts (e.g. B74 for all Boeing 747's)",
        "Enter part or full airline code for alerts (e.g. BAW for all British Airways flights or VIR19 for Virgin "
        "Atlantic flight 19)",
        "Enter the full plane registration for alerts (e.g. G-VSUN)",
    };
    // An out-of-range index, including -1 for no selection, falls back to the first text.
    if (segment < 0 || segment >= int(std::size(texts)))
        segment = 0;
    return localized(QString::fromLatin1(texts[segment]));
}

} // namespace

AlertCreator::AlertCreator(QObject *parent) : AlertFormViewController(parent) {}

SegmentedControl *AlertCreator::segmentedControlPlane()
{
    view();
    return m_segmentedControlPlane;
}

Label *AlertCreator::textFieldDesc()
{
    view();
    return m_textFieldDesc;
}

void AlertCreator::loadView()
{
    QWidget *root = makeRoot();
    m_segmentedControlPlane = new SegmentedControl(root);
    // Fixed frames stack the parts down a 320-wide page at y 10, 64, 102, 158, 210 and 366; the
    // selector and the label are also given flexible width here.
    m_segmentedControlPlane->setGeometry(10, 10, 300, 44);
    setAutoresizingMask(m_segmentedControlPlane, AutoresizingFlexibleWidth);
    connect(m_segmentedControlPlane, &SegmentedControl::valueChanged, this,
            [this] { segmentedControlPlaneIndexChanged(); });
    m_textField->setGeometry(10, 64, 300, 31);
    m_textFieldDesc = new Label(root);
    m_textFieldDesc->setNumberOfLines(0);
    m_textFieldDesc->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_textFieldDesc->setGeometry(10, 102, 300, 50);
    setAutoresizingMask(m_textFieldDesc, AutoresizingFlexibleWidth);
    m_segmentedControl->setGeometry(10, 158, 300, 44);
    m_mapView->setGeometry(10, 210, 300, 146);
    m_mainButton->setGeometry(10, 366, 300, 40);
    m_mainButton->addTarget(this, [this](Button *) { createAlert(); });
    setView(root);
}

void AlertCreator::viewDidLoad()
{
    AlertFormViewController::viewDidLoad();
    if (m_staticType) {
        // Up by 20 into the place of the hidden text field, keeping its bottom: three lines fit.
        const QRect frame = m_textFieldDesc->geometry();
        m_textFieldDesc->setGeometry(frame.adjusted(0, -20, 0, 0));
    }
    // This general text stays in static-type mode; in free-text mode it is replaced below by the
    // first kind's explanation.
    m_textFieldDesc->setText(localized(QStringLiteral(
        "Select one of the options above, (registration, flight number, hex code) for this  alert and then select a "
        "location filter")));
    m_mainButton->setTitle(localized(QStringLiteral("Create Alert")), ControlStateNormal);
    showArea(KVAlertRules::defaultRegion(), false, true);
    setTitle(localized(QStringLiteral("Create alert")));

    if (m_staticType) {
        m_textField->hide();
        // The three segments are appended as registration, flight number, hex code, the same order
        // as staticTypes and values in createAlert.
        for (const QString &title : {m_reg, m_flightnumber, m_adshex})
            m_segmentedControlPlane->insertSegmentWithTitle(title, m_segmentedControlPlane->numberOfSegments());
    } else {
        m_textField->show();
        m_textFieldDesc->show();
        m_textFieldDesc->setText(localized(QStringLiteral("Enter part or full squawk for alerts")));
        for (const char *title : {"Squawk", "Type", "Airline"})
            m_segmentedControlPlane->insertSegmentWithTitle(localized(QString::fromLatin1(title)),
                                                            m_segmentedControlPlane->numberOfSegments());
        // Inserted at index 3, "Reg" comes last, matching the fourth text in freeTextExplanation.
        m_segmentedControlPlane->insertSegmentWithTitle(localized(QStringLiteral("Reg")), 3, false);
    }
    m_segmentedControlPlane->setSelectedSegmentIndex(0);
}

void AlertCreator::segmentedControlPlaneIndexChanged()
{
    // In static-type mode the explanation does not change with the selection.
    if (!m_staticType)
        m_textFieldDesc->setText(freeTextExplanation(m_segmentedControlPlane->selectedSegmentIndex()));
}

void AlertCreator::createAlert()
{
    int segment = m_segmentedControlPlane->selectedSegmentIndex();
    // This also covers -1, nothing selected. The explanation is refreshed so it matches the
    // segment actually used.
    if (segment < 0 || segment >= m_segmentedControlPlane->numberOfSegments()) {
        // No kind chosen counts as the first; show it so.
        segment = 0;
        m_segmentedControlPlane->setSelectedSegmentIndex(0);
        segmentedControlPlaneIndexChanged();
    }
    int typeCode = 0;
    QString typed;
    if (m_staticType) {
        // Indexing by segment is in range because static-type mode always has exactly three
        // segments and segment was bounded above.
        const APNSAlertType staticTypes[] = {APNSAlertType::Registration, APNSAlertType::FlightNumber,
                                             APNSAlertType::HexCode};
        const QString values[] = {m_reg, m_flightnumber, m_adshex};
        typeCode = int(staticTypes[segment]);
        typed = values[segment];
    } else {
        // KVAlertRules maps the free-text segment to its type code; the typed text is taken
        // unmodified and only then checked.
        typeCode = KVAlertRules::freeTextTypeCode(segment);
        typed = m_textField->text();
    }
    // The checked value, not the raw text, is what gets sent. For example, a typed " b74" goes out
    // as "B74".
    const KVAlertRules::Value value = KVAlertRules::checkValue(typed, typeCode);
    if (!value.ok()) {
        showError(value.error);
        return;
    }
    const std::optional<APNSAlertArea> area = areaToSend();
    // Without an area nothing is sent; the form stays as it is.
    if (!area)
        return;
    // The closure captures the type code, area and text by value because send() runs it later with
    // the client.
    send(localized(QStringLiteral("Adding alert...")), [typeCode, area, text = value.value](APNSDelegate &client) {
        client.registerAlertWithType(APNSAlertType(typeCode), *area, text);
    });
}

QString AlertCreator::successText() const
{
    return localized(QStringLiteral("Added alert..."));
}
