#pragma once

#include "platform/ui/TabBarItem.h"

#include <QList>
#include <QWidget>

namespace platform {

// The bar of a TabBarController: up to five items side by side on the dark bar artwork, the
// selected one on its raised plate. A release on an item reports it.
class TabBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 49;

    explicit TabBar(QWidget *parent = nullptr);

    QList<TabBarItem> items() const { return m_items; }
    void setItems(const QList<TabBarItem> &items);
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    // The rectangle of an item in the bar's coordinates.
    QRect itemRect(int index) const;

signals:
    void itemPressed(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int itemAt(const QPoint &point) const;

    QList<TabBarItem> m_items;
    int m_selected = -1;
    int m_pressed = -1;
};

} // namespace platform
