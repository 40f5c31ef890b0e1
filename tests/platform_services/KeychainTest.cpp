#include "platform/services/Keychain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

using platform::Keychain;

namespace {

// These tests talk to a real Secret Service: scripts/test runs the suite in a private D-Bus
// session with an unlocked gnome-keyring. Outside such a session they are skipped.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session: run the suite through scripts/test";
        // A service name of this test's own, so that runs never see each other's items.
        service = QStringLiteral("korvane-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    void TearDown() override
    {
        if (!service.isEmpty())
            Keychain::deletePassword(service, account);
    }

    QString service;
    const QString account = QStringLiteral("pilot@example.com");
};

TEST_F(KeychainTest, StoresReadsReplacesAndDeletesAPassword)
{
    EXPECT_EQ(Keychain::readPassword(service, account).status, Keychain::Status::NotFound);

    const QString password = QStringLiteral("s3cret \"quoted\" ünïcode ✈");
    const auto written = Keychain::writePassword(service, account, password);
    ASSERT_TRUE(written.ok()) << written.errorText.toStdString();
    const auto read = Keychain::readPassword(service, account);
    ASSERT_TRUE(read.ok()) << read.errorText.toStdString();
    EXPECT_EQ(read.password, password);

    ASSERT_TRUE(Keychain::writePassword(service, account, QStringLiteral("second")).ok());
    EXPECT_EQ(Keychain::readPassword(service, account).password, QStringLiteral("second"));

    // Another account under the same service is a separate item.
    EXPECT_EQ(Keychain::readPassword(service, QStringLiteral("other@example.com")).status,
              Keychain::Status::NotFound);

    EXPECT_TRUE(Keychain::deletePassword(service, account).ok());
    EXPECT_EQ(Keychain::readPassword(service, account).status, Keychain::Status::NotFound);
}

// A desktop without a session bus: this program again, in a process whose session bus cannot be
// reached, runs the case below. The keychain must say that there is none (not some other error),
// whatever words the library underneath uses for it.
TEST(KeychainWithoutABus, SaysThereIsNoKeychain)
{
    const struct {
        const char *name;
        const char *address; // nullptr: unset
    } cases[] = {
        {"an address that leads nowhere", "unix:path=/nonexistent/korvane-bus"},
        {"a refused address", "tcp:host=127.0.0.1,port=1"},
        {"no address and no display", nullptr},
    };
    QTemporaryDir noBusHere;
    ASSERT_TRUE(noBusHere.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (c.address)
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(c.address));
        else
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        // Nor the user's own bus at its usual place, which libdbus tries when no address is set:
        // the child must never reach a real keyring.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), noBusHere.path());
        environment.insert(QStringLiteral("KORVANE_KEYCHAIN_NO_BUS_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KeychainNoBusChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

TEST(KeychainNoBusChild, DISABLED_EveryRequestSaysNoBackend)
{
    if (qEnvironmentVariableIsEmpty("KORVANE_KEYCHAIN_NO_BUS_CHILD"))
        GTEST_SKIP() << "runs only as the child of KeychainWithoutABus";
    const QString service = QStringLiteral("korvane-test-no-bus");
    const QString account = QStringLiteral("pilot@example.com");
    const Keychain::Result results[] = {
        Keychain::writePassword(service, account, QStringLiteral("secret")),
        Keychain::readPassword(service, account),
        Keychain::deletePassword(service, account),
    };
    for (const Keychain::Result &result : results) {
        EXPECT_EQ(result.status, Keychain::Status::NoBackend) << result.errorText.toStdString();
        EXPECT_TRUE(result.password.isEmpty());
    }
}

} // namespace
