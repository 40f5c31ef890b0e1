#pragma once

#include "platform/ui/TableViewCell.h"

#include <QPointer>

namespace platform {
class Label;
}

// One row of the older flight history list: a card on the cloth background with the flight's
// time on top and the flight number and route after their captions. Its labels are reached by
// tag, as the list binds them: 1 flight number, 2 route, 3 time, 4 and 5 the two captions.
class FlightCell : public platform::TableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 74;
    static constexpr int kFirstTag = 1;
    static constexpr int kLastTag = 5;

    explicit FlightCell(QWidget *parent = nullptr);

    // The label of a tag from 1 to 5; null for any other tag.
    platform::Label *labelWithTag(int tag) const;

    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

private:
    platform::Label *m_flightno = nullptr;
    platform::Label *m_route = nullptr;
    platform::Label *m_timeStamp = nullptr;
    platform::Label *m_titleFlightno = nullptr;
    platform::Label *m_titleRoute = nullptr;
};
