#pragma once

#include "tests/support/TestSupport.h" // PrintTo for texts, also inside std::optional

#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <string>

namespace korvane::test {

// A small reference database with the shipped file's tables and column order, written into a
// temporary folder for one test.
class ReferenceFixture
{
public:
    ReferenceFixture();

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_valid = false;
};

// An optional text as a test message shows it: the text in quotes, or nil.
inline std::string describe(const std::optional<QString> &text)
{
    return text ? '"' + text->toStdString() + '"' : std::string("nil");
}

// Open file descriptors of this process (Linux), to show that lookups leave none behind.
int openFileCount();

} // namespace korvane::test
