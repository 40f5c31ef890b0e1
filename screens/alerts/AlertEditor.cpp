/*
 * Edits an existing alert. It places the shared form controls under an instruction label, fills
 * the value field and the map from m_thisAlert, and on the main button checks the typed value
 * against the alert's kind, reads the area and sends an edit request through the base class.
 * setThisAlert must come before the view loads, because viewDidLoad reads m_thisAlert. The base
 * class shows the outcome and pops the screen.
 */
#include "screens/alerts/AlertEditor.h"

#include "core/push/APNSDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/map/MapView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"

#include <QWidget>

using namespace platform;

AlertEditor::AlertEditor(QObject *parent) : AlertFormViewController(parent) {}

Label *AlertEditor::makeLabel()
{
    // The label is only created in loadView, so view() is called first to make sure it exists.
    view();
    return m_makeLabel;
}

void AlertEditor::loadView()
{
    // makeRoot creates the map, segments, field and button; this method only positions them.
    QWidget *root = makeRoot();
    m_makeLabel = new Label(root);
    m_makeLabel->setNumberOfLines(0);
    m_makeLabel->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The controls form a column at x 10, each 300 wide: label 8–56, field 62–93, segments
    // 103–147, map 157–356, button 366–406, all inside the 416-high root.
    m_makeLabel->setGeometry(10, 8, 300, 48);
    setAutoresizingMask(m_makeLabel, AutoresizingFlexibleWidth);
    m_textField->setGeometry(10, 62, 300, 31);
    m_segmentedControl->setGeometry(10, 103, 300, 44);
    m_mapView->setGeometry(10, 157, 300, 199);
    m_mainButton->setGeometry(10, 366, 300, 40);
    // The press is wired here and not in makeRoot, because each subclass decides what its button
    // does.
    m_mainButton->addTarget(this, [this](Button *) { saveAlert(); });
    setView(root);
}

void AlertEditor::viewDidLoad()
{
    AlertFormViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Edit alert")));
    m_mainButton->setTitle(localized(QStringLiteral("Save Changes")), ControlStateNormal);
    m_makeLabel->setText(localized(QStringLiteral("Make changes to alert and press the \"Save Changes\" button once done")));
    m_textField->setText(m_thisAlert.alertvalue);

    // An "Anywhere" alert still shows the default region, with the map dimmed and "Anywhere"
    // selected.
    if (m_thisAlert.isAnywhere()) {
        showArea(KVAlertRules::defaultRegion(), false, true);
        return;
    }
    const CoordinateRegion region = KVAlertRules::regionForAlert(m_thisAlert);
    // Passing true selects "Location" and records the region so the base refits it on resize.
    showArea(region, true, true);
    // A map that rounds the span to its own zoom steps is asked once more.
    if (m_mapView->region().span.latitudeDelta != region.span.latitudeDelta)
        m_mapView->setRegion(region, true);
}

void AlertEditor::saveAlert()
{
    // The value is checked against the alert's own kind, which the edit never changes.
    const KVAlertRules::Value value = KVAlertRules::checkValue(m_textField->text(), m_thisAlert.typeCode());
    if (!value.ok()) {
        showError(value.error);
        return;
    }
    // On nullopt, areaToSend has already shown the error.
    const std::optional<APNSAlertArea> area = areaToSend();
    if (!area)
        return;
    // The lambda captures the id, the area and the checked value by value; send drops the call if
    // a request is already running.
    send(localized(QStringLiteral("Changing alert...")),
         [id = m_thisAlert.alertid, area, text = value.value](APNSDelegate &client) {
             client.editAlert(id, *area, text);
         });
}

QString AlertEditor::successText() const
{
    // Shown on the overlay after a successful edit.
    return localized(QStringLiteral("Changed alert..."));
}
