/*
 * Supplies device and application facts (model, screen scale, multitasking, versions, language and
 * locale) from one mutex-guarded, process-wide DeviceState. Each getter resolves its value in
 * order: a value stored in its optional slot by a setter or by configure, then the environment
 * variable read at call time, then a built-in or system default. configure reads every environment
 * variable first and then the command-line arguments, both through the kOptions table, so an
 * argument overwrites the environment for the same slot. The screen scale can also come from a
 * ratio source installed by other code; its answer is cached in detectedScale.
 */
#include "platform/foundation/DeviceInfo.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace platform {

namespace {

struct DeviceState
{
    QMutex mutex;
    // An unset optional means no explicit value, so the getter falls back to the environment and
    // then a default.
    std::optional<QString> hardwareModel;
    std::optional<qreal> screenScale;
    std::optional<bool> multitasking;
    std::optional<QString> systemVersion;
    std::optional<QString> bundleVersion;
    std::optional<QString> shortVersion;
    std::optional<QString> preferredLanguage;
    std::optional<QString> localeIdentifier;
    // Installed by setScreenRatioSource; empty until then.
    std::function<std::optional<qreal>()> ratioSource;
    std::optional<qreal> detectedScale; // the primary screen's ratio, read once on the main thread
};

DeviceState &deviceState()
{
    static DeviceState s;
    return s;
}

std::optional<qreal> parseScale(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // QString::toDouble is C-locale
    // Example: "1.5" gives 1.5. "0", "-2", "20", or an infinite or NaN value give nullopt, so the
    // caller falls back or logs.
    if (!ok || !std::isfinite(value) || value <= 0.0 || value > 16.0)
        return std::nullopt;
    return value;
}

std::optional<bool> parseFlag(const QString &text)
{
    // Case and surrounding spaces are ignored: " Yes " gives true, and "maybe" gives nullopt.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("on"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("no") || t == QLatin1String("false") || t == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// The screen's device pixel ratio from the installed source (platform/graphics), if any.
std::optional<qreal> screenRatio(const DeviceState &s)
{
    // With no source installed the answer is nullopt.
    return s.ratioSource ? s.ratioSource() : std::nullopt;
}

template <typename T>
T valueOr(std::optional<T> &slot, const char *variable, const T &fallback, std::optional<T> (*parse)(const QString &))
{
    // A stored slot beats the environment. The environment is read on every call and never stored,
    // and a value that does not parse falls through to the fallback.
    if (slot)
        return *slot;
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty()) {
        if (const auto parsed = parse(fromEnvironment))
            return *parsed;
    }
    return fallback;
}

std::optional<QString> parseText(const QString &text)
{
    // Whitespace-only text counts as absent; other text is kept trimmed.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QString applicationVersion()
{
#ifdef KORVANE_VERSION
    // KORVANE_VERSION must expand to a string literal for QStringLiteral to accept it.
    return QStringLiteral(KORVANE_VERSION);
#else
    return QStringLiteral("0.0.0");
#endif
}

// One command-line or environment setting.
struct Option
{
    const char *name;       // "--device-model"; null when the option is a plain switch
    const char *variable;   // "KORVANE_DEVICE_MODEL"
    // Validates the text and stores it in its slot; a value that is not accepted leaves the slot
    // as it was.
    void (*apply)(DeviceState &, const QString &);
};

void applyModel(DeviceState &s, const QString &v)
{
    // A blank model is ignored silently, while a bad scale or multitasking value is logged.
    if (auto t = parseText(v))
        s.hardwareModel = *t;
}

void applyScale(DeviceState &s, const QString &v)
{
    // An out-of-range value is logged and any earlier setting stays.
    if (auto scale = parseScale(v))
        s.screenScale = *scale;
    else
        logWarning(QStringLiteral("Ignoring screen scale that is not a positive number: %@"), v);
}

void applyMultitasking(DeviceState &s, const QString &v)
{
    if (auto flag = parseFlag(v))
        s.multitasking = *flag;
    else
        logWarning(QStringLiteral("Ignoring multitasking setting that is not a yes or no: %@"), v);
}

void applySystemVersion(DeviceState &s, const QString &v)
{
    if (auto t = parseText(v))
        s.systemVersion = *t;
}

void applyBundleVersion(DeviceState &s, const QString &v)
{
    if (auto t = parseText(v))
        s.bundleVersion = *t;
}

void applyShortVersion(DeviceState &s, const QString &v)
{
    if (auto t = parseText(v))
        s.shortVersion = *t;
}

void applyLanguage(DeviceState &s, const QString &v)
{
    if (auto t = parseText(v))
        s.preferredLanguage = *t;
}

void applyLocale(DeviceState &s, const QString &v)
{
    if (auto t = parseText(v))
        s.localeIdentifier = *t;
}

// The multitasking entry has no name, so only its environment variable is read through the table.
// Its two switches are matched directly in configure.
constexpr Option kOptions[] = {
    {"--device-model", "KORVANE_DEVICE_MODEL", applyModel},
    {"--screen-scale", "KORVANE_SCREEN_SCALE", applyScale},
    {nullptr, "KORVANE_MULTITASKING", applyMultitasking}, // --multitasking / --no-multitasking,
    {"--system-version", "KORVANE_SYSTEM_VERSION", applySystemVersion},
    {"--bundle-version", "KORVANE_BUNDLE_VERSION", applyBundleVersion},
    {"--short-version", "KORVANE_SHORT_VERSION", applyShortVersion},
    {"--language", "KORVANE_PREFERRED_LANGUAGE", applyLanguage},
    {"--locale-identifier", "KORVANE_LOCALE_IDENTIFIER", applyLocale},
};

} // namespace

void DeviceInfo::configure(const QStringList &arguments)
{
    DeviceState &s = deviceState();
    {
        // Remember the screen's ratio while on the GUI thread, for callers on other threads.
        std::function<std::optional<qreal>()> source;
        {
            QMutexLocker lock(&s.mutex);
            source = s.ratioSource;
        }
        // The callback runs after the lock is released, so it never runs while s.mutex is held.
        const auto ratio = source ? source() : std::nullopt;
        QMutexLocker lock(&s.mutex);
        // When the source gives no ratio, any earlier detected value is kept.
        if (ratio)
            s.detectedScale = ratio;
    }

    QMutexLocker lock(&s.mutex);
    // Environment first, so an argument matched below overwrites the same slot.
    for (const Option &option : kOptions) {
        const QString value = qEnvironmentVariable(option.variable);
        if (!value.isEmpty())
            option.apply(s, value);
    }
    // Skip the program name; "--option value" and "--option=value" are both accepted.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--no-multitasking")) {
            s.multitasking = false;
            continue;
        }
        if (argument == QLatin1String("--multitasking")) {
            s.multitasking = true;
            continue;
        }
        for (const Option &option : kOptions) {
            if (!option.name)
                continue;
            const QString name = QLatin1String(option.name);
            if (argument == name) {
                // A name given as the last argument has no value and is skipped silently; no log
                // line is written, unlike optionValue.
                if (i + 1 < arguments.size()) {
                    option.apply(s, arguments.at(i + 1));
                    ++i;
                }
                // The first matching table entry ends the search. An argument that matches no
                // entry, including the value of an unknown option, is ignored.
                break;
            }
            // Example: "--screen-scale=1.5" passes "1.5", while "--screen-scaled" matches neither
            // form.
            if (argument.startsWith(name + QLatin1Char('='))) {
                option.apply(s, argument.mid(name.size() + 1));
                break;
            }
        }
    }
}

QString DeviceInfo::hardwareModel()
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    // Example: with nothing set and KORVANE_DEVICE_MODEL unset or blank, the answer is
    // "Desktop1,1".
    return valueOr<QString>(s.hardwareModel, "KORVANE_DEVICE_MODEL", QStringLiteral("Desktop1,1"), parseText);
}

void DeviceInfo::setHardwareModel(const QString &model)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    // Stored as given, without the trimming and blank check that configure applies, so an empty
    // model is returned as empty.
    s.hardwareModel = model;
}

qreal DeviceInfo::screenScale()
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    if (s.screenScale)
        return *s.screenScale;
    // Handled here rather than through valueOr because the fallback comes from the detected ratio,
    // not a constant.
    const QString fromEnvironment = qEnvironmentVariable("KORVANE_SCREEN_SCALE");
    if (!fromEnvironment.isEmpty()) {
        if (const auto parsed = parseScale(fromEnvironment))
            return *parsed;
    }
    // A nullopt from the source stays unset, so the source is asked again on the next call; once
    // it answers, the ratio is cached. Example: no source and no setting give 2.0.
    if (!s.detectedScale)
        s.detectedScale = screenRatio(s);
    return s.detectedScale.value_or(2.0);
}

void DeviceInfo::setScreenRatioSource(std::function<std::optional<qreal>()> source)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    s.ratioSource = std::move(source);
    // Dropping the cached ratio makes the next screenScale ask the new source.
    s.detectedScale.reset();
}

void DeviceInfo::setScreenScale(qreal scale)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    // Non-finite or non-positive values are ignored. Unlike parseScale, no upper limit of 16
    // applies here.
    if (std::isfinite(scale) && scale > 0.0)
        s.screenScale = scale;
}

bool DeviceInfo::isMultitaskingSupported()
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    // With no setting and no parsable KORVANE_MULTITASKING, multitasking counts as supported.
    return valueOr<bool>(s.multitasking, "KORVANE_MULTITASKING", true, parseFlag);
}

void DeviceInfo::setMultitaskingSupported(bool supported)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    s.multitasking = supported;
}

QString DeviceInfo::systemVersion()
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    // With no setting and a blank or unset variable, the answer is "6.1".
    return valueOr<QString>(s.systemVersion, "KORVANE_SYSTEM_VERSION", QStringLiteral("6.1"), parseText);
}

double DeviceInfo::systemVersionNumber()
{
    // Built from systemVersion, so an override of the version text changes this number too.
    return doubleValue(systemVersion());
}

void DeviceInfo::setSystemVersion(const QString &version)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    s.systemVersion = version;
}

QString DeviceInfo::bundleVersion()
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    // Both versions default to the compiled application version, or "0.0.0" when none was defined.
    return valueOr<QString>(s.bundleVersion, "KORVANE_BUNDLE_VERSION", applicationVersion(), parseText);
}

void DeviceInfo::setBundleVersion(const QString &version)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    s.bundleVersion = version;
}

QString DeviceInfo::bundleShortVersion()
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    return valueOr<QString>(s.shortVersion, "KORVANE_SHORT_VERSION", applicationVersion(), parseText);
}

void DeviceInfo::setBundleShortVersion(const QString &version)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    s.shortVersion = version;
}

QString DeviceInfo::bundleIdentifier()
{
    return QStringLiteral("com.quillmere.korvane");
}

QString DeviceInfo::preferredLanguage()
{
    // The C and POSIX locales name no language: then the language of the application's own
    // texts stands in (English unless set otherwise).
    const auto namesALanguage = [](const QString &language) {
        // Example: "C" and "posix" are rejected regardless of case, and "en-US" is kept.
        return !language.isEmpty() && language.compare(QLatin1String("C"), Qt::CaseInsensitive) != 0
            && language.compare(QLatin1String("POSIX"), Qt::CaseInsensitive) != 0;
    };
    QString language;
    {
        DeviceState &s = deviceState();
        QMutexLocker lock(&s.mutex);
        // The fallback is the system's first UI language that names a language; when there is
        // none, it is empty.
        const QStringList languages = QLocale::system().uiLanguages();
        const auto first = std::find_if(languages.begin(), languages.end(), namesALanguage);
        const QString fallback = first == languages.end() ? QString() : *first;
        language = valueOr<QString>(s.preferredLanguage, "KORVANE_PREFERRED_LANGUAGE", fallback, parseText);
    }
    // The check runs after the lock is released and also replaces an explicit or environment value
    // of "C" or "POSIX", which valueOr passes through unchanged.
    return namesALanguage(language) ? language : localizationLanguage();
}

void DeviceInfo::setPreferredLanguage(const QString &language)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    s.preferredLanguage = language;
}

QString DeviceInfo::localeIdentifier()
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    // The fallback is the system locale's name in language_territory form, such as "en_US".
    return valueOr<QString>(s.localeIdentifier, "KORVANE_LOCALE_IDENTIFIER", QLocale::system().name(), parseText);
}

void DeviceInfo::setLocaleIdentifier(const QString &identifier)
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    s.localeIdentifier = identifier;
}

void DeviceInfo::reset()
{
    DeviceState &s = deviceState();
    QMutexLocker lock(&s.mutex);
    // ratioSource and detectedScale are kept, so a detected screen ratio survives a reset; only
    // the explicit values are cleared.
    s.hardwareModel.reset();
    s.screenScale.reset();
    s.multitasking.reset();
    s.systemVersion.reset();
    s.bundleVersion.reset();
    s.shortVersion.reset();
    s.preferredLanguage.reset();
    s.localeIdentifier.reset();
}

} // namespace platform
