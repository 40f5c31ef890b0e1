#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace platform {

// The user defaults of the phone platform: one domain of typed values, kept in memory and stored
// as one file ("UserDefaults.json", JSON with a type tag on every value) in dataDirectory().
//
// Types kept: int (qint64), bool, float, double, string, array (QVariantList), dictionary
// (QVariantMap), data (QByteArray) and date (QDateTime), nested freely inside arrays and
// dictionaries. A value reads back with the type it was stored with.
//
// Reads of a missing key answer 0, false, 0.0 or a null QVariant / empty container, like the
// original. Numeric reads convert like NSNumber/NSString: integerForKey of a double truncates
// toward zero (saturating), of a bool gives 0/1, of a text takes its leading integer ("12abc" ->
// 12, junk -> 0); boolForKey of a number is "non-zero", of a text is YES when it starts with
// Y, y, T, t or a digit 1-9 (after spaces, a sign and zeros); doubleForKey of a text takes its
// leading decimal number (locale independent). stringForKey answers a text as is and a number in
// its plain text form; other types answer a null QString.
//
// Thread-safe: any thread may read and write. Changes are written atomically (QSaveFile) shortly
// after they are made (coalesced on the main event loop), by synchronize(), when the
// application quits and when the object is destroyed.
//
// Reading the file never stops the start, and never loses more than it must (every case is one
// warning in the log, category "korvane.platform.defaults"):
// - A value that cannot be read is skipped; the file's other keys load ("UserDefaults: skipped").
// - A damaged file ("UserDefaults: damaged file") is moved aside under a name of its own,
//   "<file>.damaged", then "<file>.damaged-2", "-3", ..., and the domain starts empty. A file
//   that cannot be moved aside is left in place and never written over.
// - A file written by a newer version of the format is left in place and never written over:
//   the domain starts empty and this run's changes stay in memory (synchronize() answers false).
class UserDefaults
{
public:
    // The process-wide defaults on dataDirectory()/UserDefaults.json, loaded on first use.
    static UserDefaults &standard();

    // Tests: writes pending changes of the shared instance, then drops it, so that the next
    // standard() loads the file from disk again (and sees the data directory of that moment).
    static void resetForTesting();

    // An instance on a file of its own (tests, tools). Loads the file at once.
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString filePath() const;

    // Typed reads; a missing key reads 0 / false / null.
    qint64 integerForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;        // null QString when missing or not text/number
    QVariantList arrayForKey(const QString &key) const;    // empty when missing or not an array
    QVariantMap dictionaryForKey(const QString &key) const; // empty when missing or not a dictionary
    QByteArray dataForKey(const QString &key) const;       // null when missing or not data
    QVariant objectForKey(const QString &key) const;       // null QVariant when missing
    bool hasKey(const QString &key) const;                 // the key holds a value (stored or registered)

    // Typed writes; each keeps the type given.
    void setInteger(qint64 value, const QString &key);
    void setBool(bool value, const QString &key);
    void setFloat(float value, const QString &key);
    void setDouble(double value, const QString &key);
    void setString(const QString &value, const QString &key);
    // Stores any supported value; a null/invalid QVariant removes the key (like setObject:nil).
    // Unsupported types are refused with a warning and nothing is stored.
    void setObject(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Values answered for keys that hold nothing; never written to disk (registerDefaults:).
    void registerDefaults(const QVariantMap &defaults);

    // Every stored key and value (registered defaults not included).
    QVariantMap dictionaryRepresentation() const;

    // Writes pending changes now. Returns false when the file could not be written or is one
    // that must not be written over (see above). A file that cannot be written is one warning
    // in the log ("UserDefaults: cannot write"), however many changes fail after it, until a
    // write succeeds again; the changes stay in memory for this run.
    bool synchronize();

    // True once for each run of failed writes (the one that the log names), for a screen to tell
    // the user that changes will not outlast this run; false until a write has succeeded and
    // another one failed.
    bool takeWriteFailureNotice();

private:
    struct State;
    static void scheduleFlush(const std::shared_ptr<State> &state);
    std::shared_ptr<State> d;
};

} // namespace platform
