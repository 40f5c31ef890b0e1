#pragma once

#include <QPointer>
#include <QWidget>

class KVPopover;

// The popover menu's view: draws the menu's frame around its items and closes the menu when a
// press lands outside it. The press still goes on to whatever lies under it.
class KVPopoverContainerView : public QWidget
{
    Q_OBJECT
public:
    KVPopoverContainerView(const QRect &frame, KVPopover *popover, QWidget *parent = nullptr);
    ~KVPopoverContainerView() override;

    KVPopover *popover() const { return m_popover; }
    void setPopover(KVPopover *popover);

    // Whether the point (in the view's coordinates) lies inside the menu; a point outside first
    // tells the popover to close.
    bool pointInside(const QPoint &point);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<KVPopover> m_popover;
};
