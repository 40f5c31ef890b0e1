#pragma once

#include "platform/ui/BarButtonItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {


class Button;
class Label;

// The bar drawn above a navigation controller's screens.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit NavigationBar(QWidget *parent = nullptr);

    // What the bar shows: a back button title (empty for none), the title text or view, and
    // the left and right items (a left item takes the back button's place).
    void display(const QString &backTitle, const QString &title, QWidget *titleView, BarButtonItem *left,
              BarButtonItem *right);

    Button *backButton() const { return m_back; }
    Label *titleLabel() const { return m_title; }
    Button *leftButton() const { return m_left; }
    Button *rightButton() const { return m_right; }

signals:
    void backPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutBar();
    void configure(Button *button, BarButtonItem *item);

    Button *m_back = nullptr;
    Button *m_left = nullptr;
    Button *m_right = nullptr;
    Label *m_title = nullptr;
    QPointer<QWidget> m_titleView;
    QPointer<BarButtonItem> m_leftItem;
    QPointer<BarButtonItem> m_rightItem;
};

} // namespace platform
