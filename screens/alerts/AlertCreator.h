#pragma once

#include "screens/alerts/AlertFormViewController.h"

#include <QPointer>
#include <QString>

namespace platform {
class Label;
class SegmentedControl;
}

// "Create alert": registers a new push alert. Free-text mode (from the alert list's "Add"): a
// kind ("Squawk", "Type", "Airline", "Reg") and a typed value. Static-type mode (from an
// aircraft): one of the aircraft's own registration, flight number and hex code. Either way
// "Anywhere" or the area the small map shows.
//
// The value is trimmed, upper-cased and checked (see KVAlertRules::checkValue) in both modes; no
// kind chosen counts as the first.
class AlertCreator : public AlertFormViewController
{
    Q_OBJECT
public:
    explicit AlertCreator(QObject *parent = nullptr);

    // Set by the opener before the view loads.
    bool staticType() const { return m_staticType; }
    void setStaticType(bool staticType) { m_staticType = staticType; }
    QString adshex() const { return m_adshex; }
    void setAdshex(const QString &adshex) { m_adshex = adshex; }
    QString reg() const { return m_reg; }
    void setReg(const QString &reg) { m_reg = reg; }
    QString flightnumber() const { return m_flightnumber; }
    void setFlightnumber(const QString &flightnumber) { m_flightnumber = flightnumber; }

    platform::SegmentedControl *segmentedControlPlane();
    platform::Label *textFieldDesc();

    // The kind changed: in free-text mode the explanation follows it.
    void segmentedControlPlaneIndexChanged();
    // The main button: checks the value and the area and sends the create request.
    void createAlert();

    void loadView() override;
    void viewDidLoad() override;

protected:
    QString successText() const override;

private:
    QPointer<platform::SegmentedControl> m_segmentedControlPlane;
    QPointer<platform::Label> m_textFieldDesc;
    bool m_staticType = false;
    QString m_adshex;
    QString m_reg;
    QString m_flightnumber;
};
