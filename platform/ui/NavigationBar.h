#pragma once

#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>

namespace platform {


class Button;
class Label;

// The bar drawn above a navigation controller's screens.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    // The smallest size (pixels) a long title shrinks to before it is cut.
    static constexpr int kMinimumTitleSize = 13;

    explicit NavigationBar(QWidget *parent = nullptr);

    // What the bar shows: a back button title (empty for none), the title text or view, and
    // the left and right items (a left item takes the back button's place).
    void display(const QString &backTitle, const QString &title, QWidget *titleView, BarButtonItem *left,
              BarButtonItem *right);

    Button *backButton() const { return m_back; }
    Label *titleLabel() const { return m_title; }
    Button *leftButton() const { return m_left; }
    Button *rightButton() const { return m_right; }

    // The metrics the bar draws with now (see Appearance::currentBarMetrics).
    BarMetrics barMetrics() const;
    // Whether the bar has a shadow image property (systems 6.0 and later, by DeviceInfo's
    // system version); the start-up styling asks a bar before it sets shadow images.
    bool respondsToShadowImage() const;

    // This bar's own background for the metrics, drawn instead of the application's (a null
    // image goes back to the application's).
    void setBackgroundImage(const Image &image, BarMetrics metrics);
    Image backgroundImage(BarMetrics metrics) const;

    // Takes the application's appearance values (Appearance) for the title, the buttons and the
    // background; runs at creation, whenever the values change and when the metrics change.
    void applyAppearance();

signals:
    void backPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::map<BarMetrics, Image> m_ownBackgrounds;
    void layoutBar();
    void configure(Button *button, BarButtonItem *item);

    Button *m_back = nullptr;
    Button *m_left = nullptr;
    Button *m_right = nullptr;
    Label *m_title = nullptr;
    QPointer<QWidget> m_titleView;
    QPointer<BarButtonItem> m_leftItem;
    QPointer<BarButtonItem> m_rightItem;
    BarMetrics m_metrics = BarMetrics::Default;
};

} // namespace platform
