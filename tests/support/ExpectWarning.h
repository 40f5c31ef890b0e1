#pragma once

#include <QRegularExpression>
#include <QString>

// Warnings fail tests unless the test declared them.
//
// Every test executable's main() watches the Qt log: a message of warning or critical level
// (qWarning(), qCritical(), platform::logWarning(), Qt's own warnings) emitted while a test runs
// fails that test at its end, naming the message, unless
//   - a declaration made by the test matches it, or
//   - it is Qt's own noise on the allow-list in UnexpectedWarningListener.cpp (things Qt says
//     about the offscreen platform or the machine, never about our code).
// Info and debug lines never fail a test.
//
// Declaring, for one scope:
//
//     {
//         korvane::test::ExpectWarning refused(QStringLiteral("Refused service address"));
//         ServiceAddresses::setBaseUrl(Service::Web, QStringLiteral("ftp://x/"));
//         EXPECT_EQ(refused.matched(), 1);   // optional: the warning came
//     }
//
// or for the rest of the running test:
//
//     korvane::test::expectWarning(QRegularExpression(QStringLiteral("^Live feed request failed")));
//
// A text matches a message that contains it; a regular expression matches a message in which
// it finds a match. A declaration allows its warning any number of times and does not require
// it: check matched() (or logContains()) when the warning is the point of the test. Warnings
// from other threads count when they arrive while the declaration is in force, so keep a scoped
// declaration alive until the work that warns has finished.
namespace korvane::test {

class ExpectWarning
{
public:
    explicit ExpectWarning(const QString &text);
    explicit ExpectWarning(const QRegularExpression &pattern);
    ~ExpectWarning();

    ExpectWarning(const ExpectWarning &) = delete;
    ExpectWarning &operator=(const ExpectWarning &) = delete;

    // How many warnings this declaration has allowed so far.
    int matched() const;

private:
    int m_id;
};

// Declares a warning for the rest of the running test.
void expectWarning(const QString &text);
void expectWarning(const QRegularExpression &pattern);

} // namespace korvane::test
