/*
 * Keeps a key/value settings domain in memory, loads it once from a JSON file in which every value
 * carries a type tag, and writes it back through a save file. Reads look first at values set in
 * this run or loaded from the file, then at registered defaults, and convert between numbers, text
 * and booleans by fixed rules. Each write normalizes the value, marks the domain dirty and posts
 * at most one flush to the main thread until that flush runs. The state sits behind a shared
 * pointer with its own mutex, so a posted flush holds only a weak reference and does nothing once
 * the owner is gone.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/DispatchExecutor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QThread>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcDefaults, "korvane.platform.defaults")

namespace platform {

namespace {

const QString kFileName = QStringLiteral("UserDefaults.json");
// kFormat and kVersion are written at the root of every saved file and checked by load().
const QString kFormat = QStringLiteral("korvane-user-defaults");
constexpr int kVersion = 1;

// ---- numeric rules of the original platform (NSNumber / NSString values) -------------------

qint64 saturatingFromDouble(double v)
{
    // NaN reads as 0. Values at or beyond the qint64 range clamp to its ends, so 1e30 gives
    // INT64_MAX instead of an undefined conversion.
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(v); // truncates toward zero
}

// NSString integerValue: leading spaces, an optional sign, then decimal digits; saturates.
qint64 integerFromText(const QString &text)
{
    // Reads a prefix only: "  -42abc" gives -42 and "abc" gives 0. Digits after saturation are
    // still consumed but ignored.
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    quint64 value = 0;
    bool saturated = false;
    // A negative value may reach one more than INT64_MAX, so that "-9223372036854775808" comes out
    // exactly as INT64_MIN.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        const quint64 digit = quint64(c.unicode() - '0');
        if (saturated)
            continue;
        // The check comes before multiplying. value * 10 + digit exceeds limit exactly when value
        // > (limit - digit) / 10 in integer division, so value * 10 itself never overflows.
        if (value > (limit - digit) / 10) {
            value = limit;
            saturated = true;
        } else {
            value = value * 10 + digit;
        }
    }
    // The INT64_MAX + 1 magnitude maps straight to INT64_MIN. Every smaller magnitude fits in
    // qint64 before it is negated.
    if (negative)
        return value >= quint64(std::numeric_limits<qint64>::max()) + 1
                   ? std::numeric_limits<qint64>::min()
                   : -qint64(value);
    return qint64(value);
}

// NSString doubleValue: the longest leading decimal number (C locale), 0 when none.
double doubleFromText(const QString &text)
{
    // Trimming removes surrounding spaces, and the scan below finds where the number ends; only
    // that prefix is parsed. For example, "3.5kg" gives 3.5, "1e" gives 1 and "." gives 0.
    // Characters outside Latin-1 become '?' and stop the scan.
    const QByteArray bytes = text.trimmed().toLatin1();
    int i = 0;
    const int n = bytes.size();
    int end = 0;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
        ++i;
    bool digits = false;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9') {
        ++i;
        digits = true;
    }
    if (i < n && bytes[i] == '.') {
        ++i;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9') {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    end = i;
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        int j = i + 1;
        if (j < n && (bytes[j] == '+' || bytes[j] == '-'))
            ++j;
        bool expDigits = false;
        while (j < n && bytes[j] >= '0' && bytes[j] <= '9') {
            ++j;
            expDigits = true;
        }
        // An exponent without digits is not part of the number, so "2e+" is read only as "2".
        if (expDigits)
            end = j;
    }
    bool ok = false;
    const double v = QString::fromLatin1(bytes.left(end)).toDouble(&ok); // QString::toDouble is C locale
    return ok ? v : 0.0;
}

// NSString boolValue.
bool boolFromText(const QString &text)
{
    // After optional spaces, a sign and leading zeros, the first remaining character decides.
    // "YES", "true" and "  +007" are true; "no", "0", "000" and an empty text are false.
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < n && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= n)
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T')
           || c == QLatin1Char('t') || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

// Bool counts as a number here, so the integer, double and string readers accept booleans.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Float || v.typeId() == QMetaType::Double;
}

// Plain text form of a number: integers as digits, doubles shortest round trip.
QString numberText(const QVariant &v)
{
    // Booleans print as "1" or "0". A float is widened to double before printing, so 0.1f prints
    // with more digits than "0.1".
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::Float)
        return QString::number(double(v.toFloat()), 'g', QLocale::FloatingPointShortest);
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    // Unsigned types go through toULongLong, so values above INT64_MAX print as the same positive
    // number.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong
        || v.typeId() == QMetaType::UInt)
        return QString::number(v.toULongLong());
    return QString::number(v.toLongLong());
}

// ---- encoding: JSON with a type tag on every value ------------------------------------------

bool supported(const QVariant &v)
{
    // Recurses into lists and maps, so a single unsupported item anywhere rejects the whole value.
    // An empty list or map is accepted.
    if (isNumber(v))
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = v.toList();
        for (const QVariant &item : list)
            if (!supported(item))
                return false;
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!supported(it.value()))
                return false;
        return true;
    }
    default:
        return false;
    }
}

// Brings a supported value into the stored shape (lists and maps as QVariantList/QVariantMap,
// small integer types widened).
QVariant normalized(const QVariant &v)
{
    // QStringList becomes a QVariantList and QVariantHash a QVariantMap. These are the only
    // container types that encode() and the list and map readers handle.
    switch (v.typeId()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList out;
        const QVariantList list = v.toList();
        out.reserve(list.size());
        for (const QVariant &item : list)
            out.append(normalized(item));
        return out;
    }
    case QMetaType::QVariantHash:
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), normalized(it.value()));
        return out;
    }
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(v.toInt());
    // UInt and Long become qint64 and ULong becomes quint64, so encode() only needs the Int,
    // LongLong and ULongLong cases.
    case QMetaType::UInt:
    case QMetaType::Long:
        return QVariant(v.toLongLong());
    case QMetaType::ULong:
        return QVariant(v.toULongLong());
    default:
        return v;
    }
}

// Every stored value is wrapped as {"type": ..., "value": ...} so that decode() can rebuild the
// same QVariant type.
QJsonValue tagged(const QString &type, const QJsonValue &value)
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), type);
    o.insert(QStringLiteral("value"), value);
    return o;
}

QJsonValue encode(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return tagged(QStringLiteral("bool"), v.toBool());
    case QMetaType::Int:
        return tagged(QStringLiteral("int"), v.toInt());
    case QMetaType::LongLong:
        // 64-bit integers are stored as text because a JSON number is a double, which cannot hold
        // every integer above 2^53.
        return tagged(QStringLiteral("int64"), QString::number(v.toLongLong()));
    case QMetaType::ULongLong:
        return tagged(QStringLiteral("uint64"), QString::number(v.toULongLong()));
    case QMetaType::Float:
        return tagged(QStringLiteral("float"),
                      QString::number(double(v.toFloat()), 'g', QLocale::FloatingPointShortest));
    case QMetaType::Double:
        return tagged(QStringLiteral("double"),
                      QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
    case QMetaType::QString:
        return tagged(QStringLiteral("string"), v.toString());
    case QMetaType::QByteArray:
        return tagged(QStringLiteral("data"), QString::fromLatin1(v.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        // Dates are stored in UTC with milliseconds, so they read back as a UTC QDateTime for the
        // same instant.
        return tagged(QStringLiteral("date"), v.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant &item : v.toList())
            a.append(encode(item));
        return tagged(QStringLiteral("array"), a);
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            o.insert(it.key(), encode(it.value()));
        return tagged(QStringLiteral("dictionary"), o);
    }
    default:
        // Every type that passes supported() and normalized() matches one of the cases above.
        return QJsonValue();
    }
}

// Decodes a tagged value. Untagged plain JSON (a person editing the file) is accepted too:
// integral numbers read as int64, others as double, objects as dictionaries, arrays as arrays.
std::optional<QVariant> decode(const QJsonValue &j)
{
    if (j.isObject()) {
        const QJsonObject o = j.toObject();
        // An object counts as a tagged value only when it has exactly these two keys and a text
        // type; any other object is read as a plain dictionary below. A tagged object with an
        // unknown type makes the value unreadable.
        if (o.size() == 2 && o.contains(QStringLiteral("type")) && o.contains(QStringLiteral("value"))
            && o.value(QStringLiteral("type")).isString()) {
            const QString type = o.value(QStringLiteral("type")).toString();
            const QJsonValue value = o.value(QStringLiteral("value"));
            bool ok = true;
            if (type == QLatin1String("bool")) {
                if (!value.isBool())
                    return std::nullopt;
                return QVariant(value.toBool());
            }
            if (type == QLatin1String("int")) {
                if (!value.isDouble())
                    return std::nullopt;
                const double d = value.toDouble();
                // Accepts only whole numbers inside int's range: 3.0 is read, while 3.5 or 3e10
                // makes the value unreadable.
                if (d != std::floor(d) || d < std::numeric_limits<int>::min()
                    || d > std::numeric_limits<int>::max())
                    return std::nullopt;
                return QVariant(int(d));
            }
            if (type == QLatin1String("int64")) {
                const qint64 n = value.toString().toLongLong(&ok);
                if (!ok)
                    return std::nullopt;
                return QVariant(n);
            }
            if (type == QLatin1String("uint64")) {
                const quint64 n = value.toString().toULongLong(&ok);
                if (!ok)
                    return std::nullopt;
                return QVariant(n);
            }
            // Takes either a JSON number or text. The "nan", "inf" and "-inf" texts cover values
            // that a JSON number cannot hold.
            if (type == QLatin1String("float") || type == QLatin1String("double")) {
                double d = 0;
                if (value.isDouble())
                    d = value.toDouble();
                else if (value.isString()) {
                    const QString s = value.toString();
                    if (s == QLatin1String("nan"))
                        d = std::numeric_limits<double>::quiet_NaN();
                    else if (s == QLatin1String("inf"))
                        d = std::numeric_limits<double>::infinity();
                    else if (s == QLatin1String("-inf"))
                        d = -std::numeric_limits<double>::infinity();
                    else
                        d = s.toDouble(&ok);
                    if (!ok)
                        return std::nullopt;
                } else
                    return std::nullopt;
                // A float out of range becomes an infinity of the same sign, just as toFloat()
                // does for reads.
                if (type == QLatin1String("float"))
                    return QVariant(d > double(std::numeric_limits<float>::max())     ? std::numeric_limits<float>::infinity()
                                    : d < -double(std::numeric_limits<float>::max()) ? -std::numeric_limits<float>::infinity()
                                                                                     : float(d));
                return QVariant(d);
            }
            if (type == QLatin1String("string")) {
                if (!value.isString())
                    return std::nullopt;
                return QVariant(value.toString());
            }
            if (type == QLatin1String("data")) {
                if (!value.isString())
                    return std::nullopt;
                // Malformed Base64 rejects the value instead of producing partial bytes.
                const auto result = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                                   QByteArray::AbortOnBase64DecodingErrors);
                if (!result)
                    return std::nullopt;
                return QVariant(*result);
            }
            if (type == QLatin1String("date")) {
                // A value that is not text reads as an empty string, gives an invalid date and so
                // rejects the value.
                const QDateTime dt = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
                if (!dt.isValid())
                    return std::nullopt;
                return QVariant(dt);
            }
            if (type == QLatin1String("array")) {
                if (!value.isArray())
                    return std::nullopt;
                QVariantList list;
                for (const QJsonValue &item : value.toArray()) {
                    auto d = decode(item);
                    if (!d)
                        return std::nullopt;
                    list.append(*d);
                }
                return QVariant(list);
            }
            if (type == QLatin1String("dictionary")) {
                if (!value.isObject())
                    return std::nullopt;
                QVariantMap map;
                const QJsonObject inner = value.toObject();
                for (auto it = inner.begin(); it != inner.end(); ++it) {
                    auto d = decode(it.value());
                    if (!d)
                        return std::nullopt;
                    map.insert(it.key(), *d);
                }
                return QVariant(map);
            }
            return std::nullopt;
        }
        QVariantMap map;
        for (auto it = o.begin(); it != o.end(); ++it) {
            auto d = decode(it.value());
            if (!d)
                return std::nullopt;
            map.insert(it.key(), *d);
        }
        return QVariant(map);
    }
    if (j.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : j.toArray()) {
            auto d = decode(item);
            if (!d)
                return std::nullopt;
            list.append(*d);
        }
        return QVariant(list);
    }
    if (j.isBool())
        return QVariant(j.toBool());
    if (j.isDouble()) {
        const double d = j.toDouble();
        // Whole numbers below 9e15 in size read as qint64 (7 gives 7, -3 gives -3), which is a
        // little below 2^53, where every integer is still exact. A value such as 2.5 or 1e16 stays
        // a double.
        if (d == std::floor(d) && std::abs(d) < 9.0e15)
            return QVariant(qint64(d));
        return QVariant(d);
    }
    if (j.isString())
        return QVariant(j.toString());
    return std::nullopt; // null / undefined
}

} // namespace

// ---- state ------------------------------------------------------------------------------------

struct UserDefaults::State
{
    QString path;
    mutable std::mutex mutex;
    QVariantMap values;
    QVariantMap registered;
    // dirty means values have changed since the last load or successful write. flushQueued means a
    // flush has been posted and not yet run, so further changes post no other flush.
    bool dirty = false;
    bool flushQueued = false;
    // The file on disk is not ours to replace (written by a newer version, or damaged and
    // impossible to move aside): this run keeps its changes in memory only.
    bool keepFile = false;
    // A failed write has been logged; said again only after a write has succeeded.
    bool writeFailureSaid = false;
    // The user has not been told yet of the failure that writeFailureSaid stands for.
    bool failureNoticePending = false;

    void load();
    bool writeFailed(const QString &reason);
    void setAside(const QString &problem);
    bool writeLocked();
    // Values set or loaded take precedence over registered defaults. A key found in neither gives
    // an invalid QVariant, which every typed reader maps to its zero value.
    QVariant lookupLocked(const QString &key) const
    {
        auto it = values.constFind(key);
        if (it != values.constEnd())
            return it.value();
        auto r = registered.constFind(key);
        if (r != registered.constEnd())
            return r.value();
        return QVariant();
    }
    QVariant lookup(const QString &key) const
    {
        std::lock_guard lock(mutex);
        return lookupLocked(key);
    }
};

void UserDefaults::State::load()
{
    // Starts from an empty domain. A missing file means a first run, not damage: keepFile stays
    // false, so the first change creates the file.
    values.clear();
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        setAside(error.errorString());
        return;
    }
    if (!doc.isObject()) {
        setAside(QStringLiteral("not a JSON object"));
        return;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kFormat) {
        setAside(QStringLiteral("unknown format"));
        return;
    }
    // A missing or non-integer version reads as -1 and is treated as readable.
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version > kVersion) {
        // Settings of a newer version: this one cannot read them, and must not replace them
        // (they are back when the newer version runs again).
        keepFile = true;
        qCWarning(lcDefaults).noquote()
            << QStringLiteral("UserDefaults: %1 was written by a newer version (%2); it is left as it is, and "
                              "this run starts with empty defaults and does not save changes")
                   .arg(escapedForLog(QDir::toNativeSeparators(path)), QString::number(version));
        return;
    }
    if (!root.value(QStringLiteral("values")).isObject()) {
        setAside(QStringLiteral("no values"));
        return;
    }
    // A value that cannot be read costs its own key only.
    const QJsonObject stored = root.value(QStringLiteral("values")).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (auto value = decode(it.value())) {
            values.insert(it.key(), *value);
            continue;
        }
        qCWarning(lcDefaults).noquote()
            << QStringLiteral("UserDefaults: skipped the unreadable value of key \"%1\" in %2")
                   .arg(escapedForLog(it.key()), escapedForLog(QDir::toNativeSeparators(path)));
    }
}

// A damaged file is moved aside under a name of its own (an earlier copy is never replaced) and
// the domain starts empty. When it cannot be moved it stays, and is not written over.
void UserDefaults::State::setAside(const QString &problem)
{
    values.clear();
    // Picks the first free name: X.damaged, then X.damaged-2, X.damaged-3 and so on.
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-%1").arg(n);
    // rename() never replaces an existing file.
    keepFile = !QFile::rename(path, aside);
    qCWarning(lcDefaults).noquote()
        << QStringLiteral("UserDefaults: damaged file %1 (%2); starting with empty defaults, %3")
               .arg(escapedForLog(QDir::toNativeSeparators(path)), escapedForLog(problem),
                    keepFile ? QStringLiteral("the file cannot be moved aside and is not written over")
                             : QStringLiteral("the file is kept as %1")
                                   .arg(escapedForLog(QDir::toNativeSeparators(aside))));
}

bool UserDefaults::State::writeLocked()
{
    // If nothing has changed since the load or the last successful write, this reports success
    // without touching the disk, even while keepFile is set.
    if (!dirty)
        return true;
    if (keepFile)
        return false; // said once, when the file was read
    QJsonObject stored;
    // Only set and loaded values are written; registered defaults stay in memory only.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        stored.insert(it.key(), encode(it.value()));
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("values"), stored);

    // Creates the folder on the first save. If that fails, open() below fails and the failure is
    // reported through writeFailed().
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the previous file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeFailed(file.errorString());
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return writeFailed(file.errorString());
    // A success clears both failure flags, so a later failure is logged and announced again.
    dirty = false;
    writeFailureSaid = false;
    failureNoticePending = false;
    return true;
}

// A folder that cannot be written fails every change: the log says so once (as the bookmark
// store does), not at each change; the changes stay in memory for this run.
bool UserDefaults::State::writeFailed(const QString &reason)
{
    if (!writeFailureSaid) {
        writeFailureSaid = true;
        // The notice waits until takeWriteFailureNotice() collects it, once.
        failureNoticePending = true;
        qCWarning(lcDefaults).noquote()
            << QStringLiteral("UserDefaults: cannot write %1 (%2): settings changes are kept in memory only for "
                              "this run")
                   .arg(escapedForLog(path), escapedForLog(reason));
    }
    return false;
}

// ---- shared instance --------------------------------------------------------------------------

namespace {
std::mutex g_standardMutex;
std::unique_ptr<UserDefaults> g_standard;
bool g_quitHooked = false;
} // namespace

UserDefaults &UserDefaults::standard()
{
    std::lock_guard lock(g_standardMutex);
    if (!g_standard) {
        // Built lazily on first use, in the data directory; the path stays fixed for as long as
        // this instance lives.
        g_standard = std::make_unique<UserDefaults>(QDir(dataDirectory()).filePath(kFileName));
        // The quit hook is connected at most once per process, even after resetForTesting() drops
        // the instance, and at quit it saves whichever instance is current. When there is no
        // application object at the first call, no hook is made then.
        if (!g_quitHooked && QCoreApplication::instance()) {
            g_quitHooked = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             QCoreApplication::instance(), [] {
                                 // Holds g_standardMutex while saving, so a concurrent standard()
                                 // or resetForTesting() waits for the save.
                                 std::lock_guard lock(g_standardMutex);
                                 if (g_standard)
                                     g_standard->synchronize();
                             });
        }
    }
    return *g_standard;
}

void UserDefaults::resetForTesting()
{
    std::unique_ptr<UserDefaults> old;
    {
        std::lock_guard lock(g_standardMutex);
        // The instance is moved out under the lock and destroyed only after the lock is released.
        old = std::move(g_standard);
    }
    // The destructor writes pending changes.
}

// d is a shared pointer so that a flush posted by scheduleFlush holds only a weak reference to the
// state and finds it gone after destruction.
UserDefaults::UserDefaults(const QString &filePath) : d(std::make_shared<State>())
{
    d->path = filePath;
    std::lock_guard lock(d->mutex);
    d->load();
}

// Writes pending changes synchronously. A flush still posted after this finds the state gone and
// does nothing.
UserDefaults::~UserDefaults()
{
    std::lock_guard lock(d->mutex);
    d->writeLocked();
}

QString UserDefaults::filePath() const
{
    return d->path;
}

// ---- reads ------------------------------------------------------------------------------------

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant v = d->lookup(key);
    if (!v.isValid())
        return 0;
    // Doubles truncate toward zero and saturate: 2.9 gives 2, -2.9 gives -2 and NaN gives 0.
    if (isFloating(v))
        return saturatingFromDouble(v.toDouble());
    // A quint64 above INT64_MAX clamps to INT64_MAX instead of wrapping to a negative number.
    if (v.typeId() == QMetaType::ULongLong) {
        const quint64 u = v.toULongLong();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(u);
    }
    if (isNumber(v))
        return v.toLongLong();
    // Text is read as a leading integer, so "12px" gives 12. Lists, maps, data and dates give 0.
    if (v.typeId() == QMetaType::QString)
        return integerFromText(v.toString());
    return 0;
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = d->lookup(key);
    if (!v.isValid())
        return false;
    if (isFloating(v))
        return v.toDouble() != 0.0;
    // Integer types, including bool: any non-zero value is true.
    if (isNumber(v))
        return v.toLongLong() != 0 || v.toULongLong() != 0;
    if (v.typeId() == QMetaType::QString)
        return boolFromText(v.toString());
    return false;
}

double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant v = d->lookup(key);
    if (!v.isValid())
        return 0.0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (isNumber(v))
        return v.toDouble();
    // Text gives its leading number, so "2.5x" reads 2.5 and "abc" reads 0.
    if (v.typeId() == QMetaType::QString)
        return doubleFromText(v.toString());
    return 0.0;
}

namespace {
// Out-of-range doubles become infinities instead of an undefined float conversion, so 1e40 gives
// +inf.
float toFloat(double d)
{
    if (d > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (d < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return float(d); // NaN stays NaN
}
} // namespace

float UserDefaults::floatForKey(const QString &key) const
{
    return toFloat(doubleForKey(key));
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = d->lookup(key);
    // Strings come back unchanged and numbers as text (true gives "1", 42 gives "42"). Lists,
    // maps, data and dates give a null QString.
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (isNumber(v))
        return numberText(v);
    return QString();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = d->lookup(key);
    // No conversion: a stored string, map or number gives an empty list, exactly as a missing key
    // does.
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = d->lookup(key);
    // No conversion: only a stored map is returned; anything else gives an empty map.
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    return {};
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant v = d->lookup(key);
    // No conversion: a stored string gives empty data, not its bytes.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return {};
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    return d->lookup(key);
}

bool UserDefaults::hasKey(const QString &key) const
{
    return d->lookup(key).isValid();
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    // Returns set and loaded values only, without registered defaults.
    std::lock_guard lock(d->mutex);
    return d->values;
}

// ---- writes -----------------------------------------------------------------------------------

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    // An invalid QVariant means removal of the key.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // An unsupported value is logged and dropped, and the key keeps its current value.
    if (!supported(value)) {
        qCWarning(lcDefaults).noquote()
            << QStringLiteral("UserDefaults: refusing a value of type %1 for key \"%2\"")
                   .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "?"), escapedForLog(key));
        return;
    }
    // Normalized before the lock is taken, so the stored form is the one that encode() and the
    // typed readers expect.
    const QVariant stored = normalized(value);
    bool needFlush = false;
    {
        std::lock_guard lock(d->mutex);
        d->values.insert(key, stored);
        d->dirty = true;
        // Only the first change after a flush posts a new one; later changes are written by the
        // flush already queued.
        if (!d->flushQueued) {
            d->flushQueued = true;
            needFlush = true;
        }
    }
    // Posted outside the mutex because, without an application, scheduleFlush runs the flush at
    // once and the flush takes the same mutex.
    if (needFlush)
        scheduleFlush(d);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    bool needFlush = false;
    {
        std::lock_guard lock(d->mutex);
        // Removing an absent key changes nothing, so no write is queued. A registered default for
        // the key is kept and is still read.
        if (d->values.remove(key) == 0)
            return;
        d->dirty = true;
        if (!d->flushQueued) {
            d->flushQueued = true;
            needFlush = true;
        }
    }
    if (needFlush)
        scheduleFlush(d);
}

void UserDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setBool(bool value, const QString &key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setFloat(float value, const QString &key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setDouble(double value, const QString &key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setString(const QString &value, const QString &key)
{
    // A null QString removes the key; an empty but non-null string is stored.
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    setObject(QVariant(value), key);
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    std::lock_guard lock(d->mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        // Unsupported defaults are skipped without a log. Registering never marks the domain
        // dirty, since writeLocked() saves values only.
        if (supported(it.value()))
            d->registered.insert(it.key(), normalized(it.value()));
    }
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(d->mutex);
    // Writes at once on the calling thread. The result is false only when changes are pending and
    // the file is kept or the write fails.
    return d->writeLocked();
}

bool UserDefaults::takeWriteFailureNotice()
{
    std::lock_guard lock(d->mutex);
    // Returns true once for each logged failure, then false until a write succeeds and a later one
    // fails again.
    return std::exchange(d->failureNoticePending, false);
}

// Coalesces writes: the first change after a write queues one flush on the main event loop.
void UserDefaults::scheduleFlush(const std::shared_ptr<State> &state)
{
    QCoreApplication *app = QCoreApplication::instance();
    std::weak_ptr<UserDefaults::State> weak = state;
    // Holds only a weak reference, so the posted call never keeps a destroyed owner's state alive.
    // flushQueued is cleared under the same lock as the write, so a change made after this flush
    // queues its own flush.
    auto flush = [weak] {
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            s->flushQueued = false;
            s->writeLocked();
        }
    };
    // Without an application there is no event loop to post to, so the write happens at once on
    // the caller's thread.
    if (!app) {
        flush();
        return;
    }
    postToMainThread(flush);
}

} // namespace platform
