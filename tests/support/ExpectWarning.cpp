/*
 * Both the scoped and the test-long declarations hand a pattern to UnexpectedWarningListener. The
 * scoped class keeps the returned id, reads its match count through that id and withdraws it on
 * destruction.
 */
#include "tests/support/ExpectWarning.h"

#include "tests/support/UnexpectedWarningListener.h"

namespace korvane::test {

namespace {

// Escaping makes every character literal, so the text matches as a plain substring: "a.b" matches
// "xa.by" but not "axb".
QRegularExpression containing(const QString &text)
{
    return QRegularExpression(QRegularExpression::escape(text));
}

} // namespace

ExpectWarning::ExpectWarning(const QString &text)
    : ExpectWarning(containing(text))
{
}

ExpectWarning::ExpectWarning(const QRegularExpression &pattern)
    : m_id(UnexpectedWarningListener::declare(pattern, true))
{
}

ExpectWarning::~ExpectWarning()
{
    UnexpectedWarningListener::withdraw(m_id);
}

int ExpectWarning::matched() const
{
    return UnexpectedWarningListener::matched(m_id);
}

void expectWarning(const QString &text)
{
    // The returned id is dropped, so nothing here withdraws this declaration.
    UnexpectedWarningListener::declare(containing(text), false);
}

void expectWarning(const QRegularExpression &pattern)
{
    UnexpectedWarningListener::declare(pattern, false);
}

} // namespace korvane::test
