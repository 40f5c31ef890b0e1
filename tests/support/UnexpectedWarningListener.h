#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

// The test event listener behind ExpectWarning.h: it collects the warnings of the running test
// that nothing declared and, at the test's end, adds one failure naming them.
//
// test_main.cpp registers it and feeds it every Qt message. Appended after GoogleTest's own
// printer, it hears of a test's end first, so the failure shows in that test's verdict.
namespace korvane::test {

class UnexpectedWarningListener : public ::testing::EmptyTestEventListener
{
public:
    // Called for every Qt message, from any thread.
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // Declarations (ExpectWarning). `scoped` ones are withdrawn by their owner; the others end
    // with the running test. Answers the declaration's id.
    static int declare(const QRegularExpression &pattern, bool scoped);
    static void withdraw(int id);
    static int matched(int id);

    // Whether the message is Qt's own noise that no test needs to declare.
    static bool isAllowedNoise(const QString &category, const QString &message);

    // Adds one failure, at the given place, naming the warnings collected so far that nothing
    // declared, and forgets them. OnTestEnd calls it with the test's own place.
    static void reportUnexpected(const char *file, int line);

    void OnTestStart(const ::testing::TestInfo &test) override;
    void OnTestEnd(const ::testing::TestInfo &test) override;
};

} // namespace korvane::test
