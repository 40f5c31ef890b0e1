/*
 * Logs every action the button sends as an analytics event named after its current-state title,
 * then forwards the action unchanged.
 */
#include "ui/KVBaseButton.h"

#include "core/analytics/kvAnalyticsManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"

KVBaseButton::KVBaseButton(QWidget *parent) : platform::Button(parent) {}

void KVBaseButton::sendAction(const Action &action, QObject *target)
{
    QString title = titleForState(state());
    // A state without a title is logged under the localized "Unknown".
    if (title.isEmpty())
        title = platform::localized(QStringLiteral("Unknown"));
    kvAnalyticsManager::sharedInstance().logEventWithName(
        platform::format(QStringLiteral("Button clicked: %@"), title), 1);
    platform::Button::sendAction(action, target);
}
