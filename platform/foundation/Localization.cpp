/*
 * Translates English text keys into the chosen language using JSON string tables read from the
 * bundle. A single process-wide state, guarded by its mutex, holds the language and both tables.
 * Each table is loaded lazily on the first lookup that needs it. The language comes from the
 * KORVANE_LANGUAGE environment variable unless it is set explicitly. Lookups fall back from the
 * chosen table to the English table and then to the key itself, and changing the language or
 * reloading drops both cached tables.
 */
#include "platform/foundation/Localization.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace platform {

namespace {

using Table = QHash<QString, QString>;

// Every member is read and written only with mutex held; an empty language means it has not been
// decided yet.
struct LocalizationState
{
    QMutex mutex;
    QString language;
    std::optional<Table> base;  // English
    std::optional<Table> chosen; // the chosen language, when it is not English
};

LocalizationState &localizationState()
{
    // A function-local static is constructed once, thread-safely, on the first call.
    static LocalizationState s;
    return s;
}

// A language code names a file, so only letters, digits, '-' and '_' are accepted.
QString validLanguage(const QString &language)
{
    const QString code = language.trimmed();
    // A refused code falls back to English instead of failing; for example "fr/../x" contains '/'
    // and '.', so it gives "en".
    if (code.isEmpty() || code.size() > 16)
        return QStringLiteral("en");
    for (const QChar c : code) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                        || c == QLatin1Char('_');
        if (!ok)
            return QStringLiteral("en");
    }
    return code;
}

QString defaultLanguage()
{
    return validLanguage(qEnvironmentVariable("KORVANE_LANGUAGE"));
}

// Reads resources/strings/<language>.json; entries whose value is not text are skipped.
Table loadTable(const QString &language)
{
    Table table;
    const QString resource = QStringLiteral("strings/") + language + QStringLiteral(".json");
    const QString path = Bundle::pathForResource(resource);
    if (path.isEmpty()) {
        logWarning(QStringLiteral("No string table for language %@"), language);
        return table;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Bundle::dataForResource(resource), &error);
    if (!document.isObject()) {
        logWarning(QStringLiteral("String table %@ is not a JSON object: %@"), path, error.errorString());
        return table;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

} // namespace

QString localized(const QString &englishKey)
{
    LocalizationState &s = localizationState();
    QMutexLocker lock(&s.mutex);
    // The language is fixed on first use, so a later change of the environment variable takes
    // effect only through setLocalizationLanguage().
    if (s.language.isEmpty())
        s.language = defaultLanguage();
    const bool english = s.language == QLatin1String("en");
    if (!english) {
        // A missing or unreadable table loads as empty and stays cached, so its file is not
        // retried until the tables are reset.
        if (!s.chosen)
            s.chosen = loadTable(s.language);
        const auto found = s.chosen->constFind(englishKey);
        if (found != s.chosen->constEnd())
            return *found;
    }
    if (!s.base)
        s.base = loadTable(QStringLiteral("en"));
    // A key missing from both tables is returned unchanged; for example, localized("Cancel") gives
    // "Cancel".
    return s.base->value(englishKey, englishKey);
}

QString localizationLanguage()
{
    LocalizationState &s = localizationState();
    QMutexLocker lock(&s.mutex);
    if (s.language.isEmpty())
        s.language = defaultLanguage();
    return s.language;
}

void setLocalizationLanguage(const QString &language)
{
    LocalizationState &s = localizationState();
    QMutexLocker lock(&s.mutex);
    s.language = validLanguage(language);
    // Both tables are dropped so that the next lookup reads the new language's table and reloads
    // English.
    s.base.reset();
    s.chosen.reset();
}

void reloadLocalization()
{
    LocalizationState &s = localizationState();
    QMutexLocker lock(&s.mutex);
    // The language is kept; only the tables are read from the bundle again on the next lookup.
    s.base.reset();
    s.chosen.reset();
}

} // namespace platform
