#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace platform {

// An item of a navigation bar: a titled button (plain, bordered or done) or a custom view,
// with an action sent to a target while the target exists.
class BarButtonItem : public QObject
{
    Q_OBJECT
public:
    enum class Style { Plain, Bordered, Done };

    BarButtonItem(const QString &title, Style style, QObject *target, std::function<void()> action,
                  QObject *parent = nullptr);
    // An item showing a view of the owner's making (the item takes the view).
    explicit BarButtonItem(QWidget *customView, QObject *parent = nullptr);
    ~BarButtonItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    Style style() const { return m_style; }
    QWidget *customView() const { return m_customView; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Sends the action (what a press of the item does).
    void trigger();

signals:
    void changed();

private:
    QString m_title;
    Style m_style = Style::Plain;
    QPointer<QObject> m_target;
    bool m_hasTarget = false;
    std::function<void()> m_action;
    QPointer<QWidget> m_customView;
    bool m_enabled = true;
};

} // namespace platform
