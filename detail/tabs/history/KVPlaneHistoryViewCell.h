#pragma once

#include "platform/ui/TableViewCell.h"

#include <QPointer>

namespace platform {
class ImageView;
class Label;
}

// One row of the aircraft history list: the time of the flight on top, then the flight number
// and the route, each after its caption, on the history row artwork (blue while selected).
class KVPlaneHistoryViewCell : public platform::TableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 68;

    explicit KVPlaneHistoryViewCell(QWidget *parent = nullptr);

    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

    platform::Label *timestampLabel() const { return m_timestampLabel; }
    platform::Label *flightNoDescriptionLabel() const { return m_flightNoDescriptionLabel; }
    platform::Label *routeDescriptionLabel() const { return m_routeDescriptionLabel; }
    platform::Label *flightNoLabel() const { return m_flightNoLabel; }
    platform::Label *routeLabel() const { return m_routeLabel; }
    // The name of the background image shown now.
    QString backgroundImageName() const { return m_backgroundName; }

private:
    void showBackground(const QString &name);

    QPointer<platform::ImageView> m_background;
    QString m_backgroundName;
    platform::Label *m_timestampLabel = nullptr;
    platform::Label *m_flightNoDescriptionLabel = nullptr;
    platform::Label *m_routeDescriptionLabel = nullptr;
    platform::Label *m_flightNoLabel = nullptr;
    platform::Label *m_routeLabel = nullptr;
};
