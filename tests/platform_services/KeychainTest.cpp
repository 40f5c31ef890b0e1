#include "platform/services/Keychain.h"

#include <gtest/gtest.h>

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

} // namespace
