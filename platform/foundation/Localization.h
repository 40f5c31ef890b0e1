#pragma once

#include <QString>

namespace platform {

// The text shown for the English key in the user's language. The table for a language is
// resources/strings/<language>.json ({"English key": "text"}), found through Bundle; English
// (en.json) is the base table and the fallback for keys another language lacks. A key that no
// table holds comes back unchanged. Tables are loaded once, on first use, from any thread.
//
// A localized text that is used as a format goes through platform::format(), never through a
// printf-style function, and outside text is never passed here as a format.
QString localized(const QString &englishKey);

// The language whose table localized() reads ("en" unless KORVANE_LANGUAGE or setLanguage()
// names another).
QString localizationLanguage();

// Switches the language and drops the loaded tables (for tests and a future language setting).
void setLocalizationLanguage(const QString &language);

// Drops the loaded tables so that the next lookup reads them again (tests).
void reloadLocalization();

} // namespace platform
