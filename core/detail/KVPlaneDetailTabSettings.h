#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The saved tab order ("planeDetailsTabOrder") and selected tab ("planeDetailsSelectedTab") of
// the aircraft detail screen, and how they are read back against the tabs that exist.
class KVPlaneDetailTabSettings
{
public:
    static const QString kOrderKey;
    static const QString kSelectedKey;

    // The built indexes in display order: the titles the saved order names first, in its order
    // (each title taking every unplaced tab of that title), then the others in built order.
    // Entries that name no tab are skipped; a saved value that is not a list gives the built order.
    static QList<int> orderFor(const QVariant &saved, const QStringList &builtTitles);
    // The saved selected index when it is a whole number within 0..count-1, else 0.
    static int selectedIndexFor(const QVariant &saved, int count);

    // Reads and writes the user defaults.
    static QList<int> savedOrder(const QStringList &builtTitles);
    static int savedSelectedIndex(int count);
    static void saveSelectedIndex(int index);
};
