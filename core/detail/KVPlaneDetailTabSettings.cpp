/*
 * Reads the aircraft detail screen's saved tab order and selected tab back from the standard user
 * defaults, and writes the selected tab. The pure functions orderFor and selectedIndexFor check a
 * stored value against the tabs actually built, so a stale or malformed value falls back to built
 * order or index 0. savedOrder and savedSelectedIndex only fetch the stored object and pass it
 * through them.
 */
#include "core/detail/KVPlaneDetailTabSettings.h"

#include "platform/foundation/UserDefaults.h"

const QString KVPlaneDetailTabSettings::kOrderKey = QStringLiteral("planeDetailsTabOrder");
const QString KVPlaneDetailTabSettings::kSelectedKey = QStringLiteral("planeDetailsSelectedTab");

QList<int> KVPlaneDetailTabSettings::orderFor(const QVariant &saved, const QStringList &builtTitles)
{
    QList<int> built;
    for (int i = 0; i < builtTitles.size(); ++i)
        built.append(i);
    // A missing key or any value that is not a list gives the built order, such as [0, 1, 2] for
    // three titles.
    if (saved.typeId() != QMetaType::QVariantList && saved.typeId() != QMetaType::QStringList)
        return built;
    QList<int> order;
    QList<bool> placed(builtTitles.size(), false);
    // An entry that names no tab (a title of another version, a value that is no text) is
    // skipped; the others keep their places.
    for (const QVariant &v : saved.toList()) {
        if (v.typeId() != QMetaType::QString)
            continue;
        const QString title = v.toString();
        // With built titles [Info, Flight, Info] and saved [Info], both Info tabs are placed here,
        // giving [0, 2, 1].
        for (int i = 0; i < builtTitles.size(); ++i) {
            if (!placed[i] && builtTitles[i] == title) {
                placed[i] = true;
                order.append(i);
            }
        }
    }
    // Tabs the saved order does not name are appended, and the placed flags stop any index from
    // being added twice, so every built index appears exactly once.
    for (int i = 0; i < builtTitles.size(); ++i)
        if (!placed[i])
            order.append(i);
    return order;
}

int KVPlaneDetailTabSettings::selectedIndexFor(const QVariant &saved, int count)
{
    bool ok = false;
    const double value = saved.toDouble(&ok);
    const bool number = saved.typeId() == QMetaType::Int || saved.typeId() == QMetaType::LongLong
                        || saved.typeId() == QMetaType::Double || saved.typeId() == QMetaType::UInt
                        || saved.typeId() == QMetaType::ULongLong;
    // With count 4, a saved 2.0 gives 2, while 2.5, -1 and 4 give 0; with count 0 the result is
    // always 0.
    if (!number || !ok || value != static_cast<int>(value) || value < 0 || value >= count)
        return 0;
    return static_cast<int>(value);
}

QList<int> KVPlaneDetailTabSettings::savedOrder(const QStringList &builtTitles)
{
    return orderFor(platform::UserDefaults::standard().objectForKey(kOrderKey), builtTitles);
}

int KVPlaneDetailTabSettings::savedSelectedIndex(int count)
{
    return selectedIndexFor(platform::UserDefaults::standard().objectForKey(kSelectedKey), count);
}

void KVPlaneDetailTabSettings::saveSelectedIndex(int index)
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.setInteger(index, kSelectedKey);
    defaults.synchronize();
}
