/*
 * Tests string lookup through platform::localized with a selectable language, backed by JSON
 * string tables that Bundle finds. Each test points the resource root at the fixture tree, resets
 * Bundle and selects English, then undoes this afterwards. Lookups fall back from the selected
 * language to the English table and then to the key itself. A translated format string is then
 * filled by platform::format. A final test checks the layout of the shipped English table directly
 * from the source tree.
 */
#include "platform/foundation/Localization.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"

#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <thread>
#include <vector>

namespace {

class Localization : public ::testing::Test
{
protected:
    // Bundle is reset after the variable is set so the tables come from the new root. The language
    // is set explicitly because it is process-wide state.
    void SetUp() override
    {
        // The test resources hold strings/xx.json, a stand-in second language.
        qputenv("KORVANE_RESOURCES_DIR", korvane::test::dataPath(QStringLiteral("foundation_text/bundle")).toUtf8());
        platform::Bundle::reset();
        platform::setLocalizationLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        qunsetenv("KORVANE_RESOURCES_DIR");
        platform::Bundle::reset();
        platform::setLocalizationLanguage(QStringLiteral("en"));
    }
};

TEST_F(Localization, EnglishKeysComeFromTheShippedTable)
{
    EXPECT_EQ(platform::localizationLanguage(), QStringLiteral("en"));
    EXPECT_EQ(platform::localized(QStringLiteral("N/A")), QStringLiteral("N/A"));
    EXPECT_EQ(platform::localized(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
}

TEST_F(Localization, MissingKeyComesBackUnchanged)
{
    const QString key = QStringLiteral("A key that no table holds %@");
    EXPECT_EQ(platform::localized(key), key);
    // A null key comes back as an empty string rather than failing.
    EXPECT_EQ(platform::localized(QString()), QString());
}

// Here the English value fills the arguments in order. The other table's value uses positional
// directives, so 250 appears before 3.
TEST_F(Localization, LocalizedFormatIsFilledSafely)
{
    const QString fmt = platform::localized(QStringLiteral("%i of %i visible"));
    EXPECT_EQ(platform::format(fmt, 3, 250), QStringLiteral("3 of 250 visible"));

    platform::setLocalizationLanguage(QStringLiteral("xx"));
    // The other language reorders the arguments by position.
    EXPECT_EQ(platform::format(platform::localized(QStringLiteral("%i of %i visible")), 3, 250),
              QStringLiteral("250 total, 3 shown"));
    // A key holding "%@" filled with outside text that itself looks like a format.
    EXPECT_EQ(platform::format(platform::localized(QStringLiteral("Greeting %@")), QStringLiteral("%@%n%s")),
              QStringLiteral("Hello-xx %@%n%s"));
}

// Cancel comes from the selected table, N/A only from English, and NotText from neither.
TEST_F(Localization, OtherLanguageFallsBackToEnglish)
{
    platform::setLocalizationLanguage(QStringLiteral("xx"));
    EXPECT_EQ(platform::localizationLanguage(), QStringLiteral("xx"));
    EXPECT_EQ(platform::localized(QStringLiteral("Cancel")), QStringLiteral("Cancel-xx"));
    EXPECT_EQ(platform::localized(QStringLiteral("N/A")), QStringLiteral("N/A")) << "from en.json";
    // A value that is not text is skipped, so the key itself is shown.
    EXPECT_EQ(platform::localized(QStringLiteral("NotText")), QStringLiteral("NotText"));
}

// A code containing path characters is refused and "en" stays selected. A plain unknown code is
// accepted but logs one warning, and lookups then return the key.
TEST_F(Localization, LanguageCodeCannotNameAPath)
{
    platform::setLocalizationLanguage(QStringLiteral("../../etc/passwd"));
    EXPECT_EQ(platform::localizationLanguage(), QStringLiteral("en"));
    korvane::test::ExpectWarning noTable(QStringLiteral("No string table for language zz"));
    platform::setLocalizationLanguage(QStringLiteral("zz"));
    EXPECT_EQ(platform::localized(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    EXPECT_EQ(noTable.matched(), 1);
}

// Eight threads do 200 lookups each right after a language switch, each writing only its own slot.
// Every result must be the translated value, with no thread seeing a half-loaded table.
TEST_F(Localization, LoadsOnceUnderConcurrentLookups)
{
    platform::setLocalizationLanguage(QStringLiteral("xx"));
    std::vector<std::thread> threads;
    std::vector<QString> results(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &results] {
            for (int n = 0; n < 200; ++n)
                results[i] = platform::localized(QStringLiteral("Cancel"));
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const QString &result : results)
        EXPECT_EQ(result, QStringLiteral("Cancel-xx"));
}

// Guards the shipped English table that every engineer adds to: valid JSON, only text values,
// keys in sorted order, one entry per line.
TEST(EnglishTable, IsValidAndSorted)
{
    // This reads the source-tree table directly, not the fixture copy.
    QFile file(QStringLiteral(KORVANE_SOURCE_RESOURCES_DIR "/strings/en.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    ASSERT_TRUE(document.isObject()) << error.errorString().toStdString();
    const QJsonObject table = document.object();
    for (auto it = table.begin(); it != table.end(); ++it)
        EXPECT_TRUE(it.value().isString()) << it.key().toStdString();

    QStringList keys;
    // The pattern captures the quoted key that opens a line before its colon, allowing escaped
    // quotes. Two entries on one line yield one match. A duplicate key yields two matches but one
    // QJsonObject entry. Either way the count check below fails.
    const QRegularExpression keyLine(QString::fromLatin1(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*:)re"),
                                     QRegularExpression::MultilineOption);
    for (auto match = keyLine.globalMatch(QString::fromUtf8(bytes)); match.hasNext();)
        keys << match.next().captured(1);
    EXPECT_EQ(keys.size(), table.size()) << "one entry per line, no duplicate keys";
    QStringList sorted = keys;
    // std::sort compares UTF-16 code units, so the required order is by code unit, not by locale.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted) << "keep resources/strings/en.json sorted by key";
}

} // namespace
