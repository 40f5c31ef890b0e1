/*
 * Stores a bar item's title, style, enabled flag and action, or a custom view instead. Setters
 * emit changed() for the bar to redraw, and trigger() runs the action under the enabled and target
 * checks.
 */
#include "platform/ui/BarButtonItem.h"

#include <QWidget>

namespace platform {

BarButtonItem::BarButtonItem(const QString &title, Style style, QObject *target, std::function<void()> action,
                             QObject *parent)
    : QObject(parent), m_title(title), m_style(style), m_target(target), m_hasTarget(target != nullptr),
      m_action(std::move(action))
{
}

BarButtonItem::BarButtonItem(QWidget *customView, QObject *parent) : QObject(parent), m_customView(customView)
{
}

BarButtonItem::~BarButtonItem()
{
    // A custom view not placed in a bar goes with the item.
    if (m_customView && !m_customView->parentWidget())
        delete m_customView;
}

void BarButtonItem::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    emit changed();
}

void BarButtonItem::trigger()
{
    // Items built around a custom view have no action, so for them trigger() always returns here.
    if (!m_enabled || !m_action)
        return;
    if (m_hasTarget && !m_target)
        return;
    m_action();
}

} // namespace platform
