#pragma once

#include "core/alerts/AlertObject.h"
#include "screens/alerts/AlertFormViewController.h"

#include <QPointer>

namespace platform {
class Label;
}

// "Edit alert": changes the value and the area of an alert of the list; its kind stays. The
// value is checked as the alert's kind requires (see KVAlertRules::checkValue).
class AlertEditor : public AlertFormViewController
{
    Q_OBJECT
public:
    explicit AlertEditor(QObject *parent = nullptr);

    // The alert being edited; set by the list before the view loads.
    const AlertObject &thisAlert() const { return m_thisAlert; }
    void setThisAlert(const AlertObject &alert) { m_thisAlert = alert; }

    platform::Label *makeLabel();

    // The main button: checks the value and the area and sends the edit request.
    void saveAlert();

    void loadView() override;
    void viewDidLoad() override;

protected:
    QString successText() const override;

private:
    AlertObject m_thisAlert;
    QPointer<platform::Label> m_makeLabel;
};
