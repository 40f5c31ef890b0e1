/*
 * Table tests for LaunchArguments::parse and for URLSchemeRegistration. Parsing keeps only a valid
 * link whose scheme is exactly the lowercase kvkorvane, and a --push-payload that is a JSON object
 * of at most 4096 bytes; the payload also appears in launchOptions under remoteNotification.
 * Registration builds the quoted Exec value, writes the desktop entry, runs xdg-mime once per
 * change, rewrites the entry when the program moves, and still installs when xdg-mime is missing.
 */
#include "platform/services/LaunchArguments.h"
#include "platform/services/URLSchemeRegistration.h"

#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::LaunchArguments;
using platform::URLSchemeRegistration;

namespace {

TEST(LaunchArguments, LinkAndPayloadTable)
{
    // The rejected payload cases log this warning, so it is declared as expected up front.
    korvane::test::expectWarning(QStringLiteral("Ignored --push-payload"));
    struct Case {
        const char *name;
        QStringList arguments;
        QUrl url;
        bool hasPayload;
        const char *logged; // a log line the case writes, or nullptr
    };
    // With its 17-character prefix and 3-character suffix this comes to 5020 bytes, over the 4096
    // limit, so it has to fail as too long rather than as malformed.
    const QString big = QStringLiteral("{\"aps\":{\"alert\":\"") + QString(5000, QLatin1Char('a'))
        + QStringLiteral("\"}}");
    // Scheme matching is case-sensitive: both mixed-case and capitalised schemes are ignored. A
    // link that follows an option and its value is still found.
    const QList<Case> cases = {
        {"nothing", {"korvane"}, QUrl(), false, nullptr},
        {"link", {"korvane", "kvkorvane://open?flight=BA%2012"}, QUrl("kvkorvane://open?flight=BA%2012"), false, nullptr},
        {"linkAfterOptions", {"korvane", "--services", "http://127.0.0.1:1/", "kvkorvane:x?oldsearch=1"},
         QUrl("kvkorvane:x?oldsearch=1"), false, nullptr},
        {"otherSchemeIgnored", {"korvane", "https://example.org/"}, QUrl(), false, nullptr},
        {"schemeInAnotherCaseIgnored", {"korvane", "KVKorvane://open?flight=BA12"}, QUrl(), false, nullptr},
        {"schemeInCapitalsIgnored", {"korvane", "KVKORVANE:x?oldsearch=1"}, QUrl(), false, nullptr},
        {"brokenLinkIgnored", {"korvane", "kvkorvane://open?flight=%zz"}, QUrl(), false, "not a valid address"},
        {"payload", {"korvane", "--push-payload", R"({"custom":{"adshex":"ABC123"}})"}, QUrl(), true, nullptr},
        {"payloadEqualsForm", {"korvane", R"(--push-payload={"aps":{}})"}, QUrl(), true, nullptr},
        {"payloadNotObject", {"korvane", "--push-payload", "[1,2]"}, QUrl(), false, "not a JSON object"},
        {"payloadNotJson", {"korvane", "--push-payload", "adshex=ABC123"}, QUrl(), false, "not a JSON object"},
        {"payloadTooLong", {"korvane", "--push-payload", big}, QUrl(), false, "longer than 4096 bytes"},
    };
    for (const Case &c : cases) {
        // Cleared per case so logContains only matches the line written by this case.
        korvane::test::clearCapturedLog();
        const LaunchArguments launch = LaunchArguments::parse(c.arguments);
        EXPECT_EQ(launch.url(), c.url) << c.name;
        EXPECT_EQ(launch.pushPayload().has_value(), c.hasPayload) << c.name;
        // launchOptions carries the payload exactly when pushPayload has one; both are checked
        // against the same flag.
        EXPECT_EQ(launch.launchOptions().contains(QStringLiteral("remoteNotification")), c.hasPayload) << c.name;
        if (c.logged) {
            EXPECT_TRUE(korvane::test::logContains(QString::fromLatin1(c.logged))) << c.name;
        }
    }
    const LaunchArguments launch =
        LaunchArguments::parse({"korvane", "--push-payload", R"({"custom":{"adshex":"ABC123"}})"});
    EXPECT_EQ(launch.launchOptions().value(QStringLiteral("remoteNotification")).toMap().value("custom").toMap().value("adshex"),
              QVariant(QStringLiteral("ABC123")));
}

TEST(URLSchemeRegistration, ExecArgumentsAreQuotedAndEscaped)
{
    struct Case {
        const char *path;
        const char *exec;
    };
    // The expected values show two levels of escaping. Exec quoting adds a backslash before $, "
    // and \, and the entry's string escaping then doubles every backslash, so one backslash in the
    // path becomes four. A % is doubled and needs no quotes; for example /opt/100%/korvane becomes
    // /opt/100%%/korvane.
    const Case cases[] = {
        {"/usr/bin/korvane", "/usr/bin/korvane"},
        {"/home/a b/korvane", "\"/home/a b/korvane\""},
        {"/opt/$HOME/korvane", "\"/opt/\\\\$HOME/korvane\""},
        {"/opt/100%/korvane", "/opt/100%%/korvane"},
        {"/opt/a\"b/k", "\"/opt/a\\\\\"b/k\""},
        {"/opt/back\\slash/k", "\"/opt/back\\\\\\\\slash/k\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(URLSchemeRegistration::execArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST(URLSchemeRegistration, InstallsTheEntryOnceAndRegistersItWithXdgMime)
{
    QTemporaryDir home;
    const QString applications = QDir(home.path()).filePath(QStringLiteral("applications"));
    // A stand-in for xdg-mime that records its arguments.
    const QString record = QDir(home.path()).filePath(QStringLiteral("xdg-mime-args"));
    const QString fake = QDir(home.path()).filePath(QStringLiteral("xdg-mime"));
    {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Appends one line per run, so the number of lines in the record counts how many times
        // xdg-mime was run.
        script.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(record).toUtf8());
        // Without the executable bit, install could not run the script.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    const QString program = QStringLiteral("/opt/korvane dir/korvane");
    EXPECT_EQ(URLSchemeRegistration::install(program, applications, fake), URLSchemeRegistration::Result::Installed);
    QFile entry(QDir(applications).filePath(QStringLiteral("korvane.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The path contains a space, so it is quoted, and %u follows for the opened URL.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/korvane dir/korvane\" %u\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=x-scheme-handler/kvkorvane;\n")));
    ASSERT_TRUE(korvane::test::spinUntil([&] { return QFile::exists(record); }));
    QFile args(record);
    // The script may still be running when install returns, so the file is reopened on each try to
    // read its latest contents.
    ASSERT_TRUE(korvane::test::spinUntil([&] {
        args.close();
        return args.open(QIODevice::ReadOnly) && args.readAll() == "default korvane.desktop x-scheme-handler/kvkorvane\n";
    }));

    // Unchanged: nothing is written and xdg-mime is not run again.
    EXPECT_EQ(URLSchemeRegistration::install(program, applications, fake), URLSchemeRegistration::Result::Unchanged);
    // The program moved: the entry follows it.
    EXPECT_EQ(URLSchemeRegistration::install(QStringLiteral("/usr/bin/korvane"), applications, fake),
              URLSchemeRegistration::Result::Installed);
    ASSERT_TRUE(korvane::test::spinUntil([&] {
        args.close();
        // One line from the first install, none from the unchanged run and one after the move
        // gives 2.
        return args.open(QIODevice::ReadOnly) && args.readAll().count('\n') == 2;
    }));
}

TEST(URLSchemeRegistration, WithoutXdgMimeTheEntryIsInstalledAndTheLogSaysSo)
{
    korvane::test::expectWarning(QStringLiteral("handler is not registered"));
    QTemporaryDir home;
    const QString applications = QDir(home.path()).filePath(QStringLiteral("applications"));
    const QByteArray path = qgetenv("PATH");
    // An empty directory as PATH makes xdg-mime impossible to find.
    qputenv("PATH", home.path().toUtf8()); // no xdg-mime here
    korvane::test::clearCapturedLog();
    EXPECT_EQ(URLSchemeRegistration::install(QStringLiteral("/usr/bin/korvane"), applications),
              URLSchemeRegistration::Result::Installed);
    // Restored straight after install so that the checks below and any later tests see the real
    // PATH.
    qputenv("PATH", path);
    EXPECT_TRUE(QFile::exists(QDir(applications).filePath(QStringLiteral("korvane.desktop"))));
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("xdg-mime is not installed")));

    // A program path with a line break could add keys to the entry: refused.
    EXPECT_EQ(URLSchemeRegistration::install(QStringLiteral("/tmp/x\nExec=/bin/evil"), applications),
              URLSchemeRegistration::Result::Failed);
}

} // namespace
