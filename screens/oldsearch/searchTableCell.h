#pragma once

#include "platform/ui/TableViewCell.h"

#include <QString>

namespace platform {
class Label;
}

// One row of the older search list: registration and flight at the top, type and route under
// them.
class searchTableCell : public platform::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("SearchCell");

    explicit searchTableCell(QWidget *parent = nullptr);

    platform::Label *regLabel() const { return m_regLabel; }
    platform::Label *flightNoLabel() const { return m_flightNoLabel; }
    platform::Label *typeLabel() const { return m_typeLabel; }
    platform::Label *routeLabel() const { return m_routeLabel; }

    // The flight label's text: the callsign, or "flight number / callsign" when the flight
    // number is longer than three characters.
    static QString flightText(const QString &flightNumber, const QString &callsign);

protected:
    void layoutSubviews() override;

private:
    platform::Label *m_regLabel = nullptr;
    platform::Label *m_flightNoLabel = nullptr;
    platform::Label *m_typeLabel = nullptr;
    platform::Label *m_routeLabel = nullptr;
};
