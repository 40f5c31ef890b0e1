#pragma once

#include "platform/ui/Image.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class KVToolbarItem;

// The map screens' toolbar: a strip filled with a tiled background image that lays its items
// out from left to right. The items are fixed at creation.
class KVToolbar : public QWidget
{
    Q_OBJECT
public:
    // The toolbar takes the items as its children.
    KVToolbar(const QList<KVToolbarItem *> &items, const QRect &frame, QWidget *parent = nullptr);

    QList<KVToolbarItem *> items() const;
    void setItems(const QList<KVToolbarItem *> &items);
    platform::Image backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const platform::Image &image);

    void setupToolbar();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QPointer<KVToolbarItem>> m_items;
    platform::Image m_backgroundImage;
};
