#pragma once

#include "platform/ui/ViewController.h"
#include "ui/KVPopoverContainerView.h"

#include <QList>
#include <QPointer>
#include <QPointF>

class KVPopoverDelegate;
class KVPopoverItem;

// A menu that drops from a control: a grid of items in a frame whose tip points at the
// control. It fades in as soon as it is made; a press outside it or hidePopover() fades it out
// and then tells the delegate, once, which removes it.
class KVPopover : public platform::ViewController
{
    Q_OBJECT
public:
    // The popover takes the items as children of its view. The caller makes the delegate the
    // owner, adds the popover as a child controller and adds its view to the owner's view.
    KVPopover(const QList<KVPopoverItem *> &items, int columns, QWidget *anchor, QObject *parent = nullptr);
    ~KVPopover() override;

    void setupPopover();
    void layoutForOrientation(platform::InterfaceOrientation orientation);
    void showPopover();
    void hidePopover();

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;

    int numberOfColumns() const { return m_numberOfColumns; }
    void setNumberOfColumns(int columns) { m_numberOfColumns = std::max(1, columns); }
    QList<KVPopoverItem *> items() const;
    void setItems(const QList<KVPopoverItem *> &items);
    QWidget *anchorObject() const { return m_anchor; }
    void setAnchorObject(QWidget *anchor) { m_anchor = anchor; }
    KVPopoverDelegate *delegate() const;
    // Not owned; a delegate that is also a QObject is not called once it has gone.
    void setDelegate(KVPopoverDelegate *delegate);
    QPointF anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(const QPointF &point) { m_anchorPoint = point; }

    KVPopoverContainerView *containerView() const { return m_container; }
    // Whether the closing fade has begun.
    bool isClosing() const { return m_closing; }

private:
    void layoutItems();
    void position(platform::InterfaceOrientation orientation);

    int m_numberOfColumns = 1;
    QList<QPointer<KVPopoverItem>> m_items;
    QPointer<QWidget> m_anchor;
    KVPopoverDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    QPointF m_anchorPoint;
    QPointer<KVPopoverContainerView> m_container;
    bool m_closing = false;
};
