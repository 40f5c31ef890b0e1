/*
 * Decides which Qt warnings fail the running test. record drops messages below warning level and
 * known platform noise, counts messages that match a declaration, and collects the rest with a
 * count of repeats. The GoogleTest hooks clear the collection when a test starts and report it
 * when the test ends. All shared state lives in one function-local State behind a mutex, because
 * messages arrive from any thread.
 */
#include "tests/support/UnexpectedWarningListener.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace korvane::test {

namespace {

// Qt's own noise: messages Qt (and the Chromium inside Qt WebEngine) writes about the platform
// the tests run on, never about our code.
// Each entry is a logging category (empty: any) and a pattern the message must match. Keep the
// list short and each entry narrow; a warning about something our code did belongs in the test
// that causes it (ExpectWarning), or is a fault to fix.
struct Noise {
    const char *category;
    const char *pattern;
    const char *why;
};

const Noise kAllowedNoise[] = {
    {"", "^This plugin does not support propagateSizeHints\\(\\)$",
     "the offscreen platform plugin cannot pass size hints to a window manager it does not have"},
    {"", "^This plugin does not support raise\\(\\)$",
     "the offscreen platform plugin has no window stack to raise a window in"},
    {"", "^This plugin does not support grabbing the keyboard$",
     "the offscreen platform plugin has no keyboard to grab for a context menu"},
    {"", "^QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once\\.$",
     "Qt 6.4's network layer says this when a connection fails or is dropped while its reply is "
     "being read or cancelled; the reply still reports a single failure"},
    {"", "^No suitable graphics backend found$",
     "Qt WebEngine finds no GPU on the offscreen platform and draws in software"},
    {"", "^PulseAudioService: pa_context_connect\\(\\) failed$",
     "Qt Multimedia asks for a PulseAudio server and the machine has none; the sound player then stays "
     "silent"},
    {"js", "^crbug/1173575, non-JS module files deprecated\\.$",
     "the script of Chromium's own error page, shown when a test page cannot be reached"},
};

struct Declaration {
    int id;
    QRegularExpression pattern;
    // Unscoped declarations are removed by dropTestDeclarations at each test's start and end;
    // scoped ones stay until withdraw removes them.
    bool scoped;
    int matched = 0;
};

struct Unexpected {
    QString text;
    int count = 0;
};

struct State {
    QMutex mutex;
    // Messages are collected only while this is true, so anything logged before the first test or
    // between tests is dropped.
    bool running = false;
    // Ids start at 1, so the 0 that declare returns for an invalid pattern never names a
    // declaration.
    int nextId = 1;
    std::vector<Declaration> declarations;
    std::vector<Unexpected> unexpected; // in order of first appearance
};

State &state()
{
    // A function-local static is built on first use, so it exists no matter which other statics
    // start first.
    static State instance;
    return instance;
}

const std::vector<std::pair<QString, QRegularExpression>> &allowedNoise()
{
    static const auto patterns = [] {
        std::vector<std::pair<QString, QRegularExpression>> out;
        for (const Noise &noise : kAllowedNoise)
            out.emplace_back(QString::fromLatin1(noise.category), QRegularExpression(QString::fromLatin1(noise.pattern)));
        return out;
    }();
    return patterns;
}

QString levelName(QtMsgType type)
{
    switch (type) {
    case QtCriticalMsg: return QStringLiteral("critical");
    case QtFatalMsg: return QStringLiteral("fatal");
    // QtWarningMsg also falls here; record passes only warning, critical and fatal messages.
    default: return QStringLiteral("warning");
    }
}

// Drops the declarations that end with the running test.
void dropTestDeclarations(State &s)
{
    s.declarations.erase(std::remove_if(s.declarations.begin(), s.declarations.end(),
                                        [](const Declaration &d) { return !d.scoped; }),
                         s.declarations.end());
}

} // namespace

bool UnexpectedWarningListener::isAllowedNoise(const QString &category, const QString &message)
{
    for (const auto &[noiseCategory, pattern] : allowedNoise()) {
        // An entry counts when its category is empty or equal to the message's category and its
        // pattern matches. The patterns above are anchored with ^ and $, so each must match the
        // whole message.
        if ((noiseCategory.isEmpty() || noiseCategory == category) && pattern.match(message).hasMatch())
            return true;
    }
    return false;
}

void UnexpectedWarningListener::record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    const QString category = context.category ? QString::fromLatin1(context.category) : QString();
    if (isAllowedNoise(category, message))
        return;

    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.running)
        return;
    bool declared = false;
    for (Declaration &d : s.declarations) {
        // Every matching declaration is counted, not only the first, so overlapping declarations
        // each see the message.
        if (d.pattern.match(message).hasMatch()) {
            ++d.matched;
            declared = true;
        }
    }
    if (declared)
        return;
    QString text = levelName(type);
    // For example, message "x" in category "js" becomes "[warning js] x", while the default
    // category gives "[warning] x". Identical texts are then merged into a single entry with a
    // count.
    if (!category.isEmpty() && category != QLatin1String("default"))
        text += QLatin1Char(' ') + category;
    text = QStringLiteral("[%1] %2").arg(text, message);
    const auto seen = std::find_if(s.unexpected.begin(), s.unexpected.end(),
                                   [&](const Unexpected &u) { return u.text == text; });
    if (seen != s.unexpected.end())
        ++seen->count;
    else
        s.unexpected.push_back({text, 1});
}

int UnexpectedWarningListener::declare(const QRegularExpression &pattern, bool scoped)
{
    // Checked here: matching with an invalid pattern would itself warn, from inside record().
    if (!pattern.isValid()) {
        // The returned 0 belongs to no declaration, so withdraw(0) removes nothing and matched(0)
        // answers 0.
        ADD_FAILURE() << "ExpectWarning: invalid pattern \"" << pattern.pattern().toStdString()
                      << "\": " << pattern.errorString().toStdString();
        return 0;
    }
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const int id = s.nextId++;
    s.declarations.push_back({id, pattern, scoped});
    return id;
}

void UnexpectedWarningListener::withdraw(int id)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.declarations.erase(std::remove_if(s.declarations.begin(), s.declarations.end(),
                                        [id](const Declaration &d) { return d.id == id; }),
                         s.declarations.end());
}

int UnexpectedWarningListener::matched(int id)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    for (const Declaration &d : s.declarations) {
        if (d.id == id)
            return d.matched;
    }
    // An id that was withdrawn or dropped answers 0, the same as a declaration that never matched.
    return 0;
}

void UnexpectedWarningListener::OnTestStart(const ::testing::TestInfo &)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.unexpected.clear();
    dropTestDeclarations(s);
    s.running = true;
}

void UnexpectedWarningListener::OnTestEnd(const ::testing::TestInfo &test)
{
    // The report runs before the lock is taken here, because reportUnexpected locks the same
    // non-recursive QMutex itself.
    reportUnexpected(test.file(), test.line());
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.running = false;
    dropTestDeclarations(s);
}

void UnexpectedWarningListener::reportUnexpected(const char *file, int line)
{
    std::vector<Unexpected> found;
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        // The swap empties the shared list while the lock is held; the failure message is built
        // after the lock is released.
        found.swap(s.unexpected);
    }
    if (found.empty())
        return;
    QStringList lines;
    for (const Unexpected &u : found)
        lines << (u.count > 1 ? QStringLiteral("  %1 (%2 times)").arg(u.text).arg(u.count) : QStringLiteral("  ") + u.text);
    // When no file is given, the failure is placed at this file and line instead.
    ADD_FAILURE_AT(file ? file : __FILE__, file ? line : __LINE__)
        << "Unexpected warnings during the test (declare them with korvane::test::ExpectWarning when the test "
           "means them):\n"
        << lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace korvane::test
