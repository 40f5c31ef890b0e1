#pragma once

// The account manager against the simulator's account service and a keychain: the desktop's
// real one (a private Secret Service that scripts/test starts) or a stand-in that answers one
// fixed failure, as a locked or missing keychain does.

#include "core/account/KVKeychainBackend.h"
#include "core/account/kvAuthManager.h"
#include "core/account/kvKeychainWrapper.h"
#include "core/push/APNSManager.h"
#include "ui/KVSystemKeychain.h"

#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <memory>

namespace account::test {

// A keychain that answers every call with the same failure.
class FailingKeychain : public KVKeychainBackend
{
public:
    explicit FailingKeychain(Status status) : m_status(status) {}
    Result readPassword(const QString &, const QString &) override { return answer(); }
    Result writePassword(const QString &, const QString &, const QString &) override { return answer(); }
    Result deletePassword(const QString &, const QString &) override { return answer(); }

private:
    Result answer() const { return {m_status, {}, QStringLiteral("The keychain said no.")}; }
    Status m_status;
};

// True when the tests run inside a D-Bus session (scripts/test starts one with gnome-keyring).
inline bool hasSessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// An e-mail address no other run uses, so that parallel runs never share a keychain item.
inline QString uniqueEmail(const char *who = "pilot")
{
    return QStringLiteral("%1-%2@example.com")
        .arg(QLatin1String(who), QUuid::createUuid().toString(QUuid::WithoutBraces).left(12));
}

// The simulator's account service and the real keychain; every item a test stores is deleted
// at its end.
class AccountFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasSessionBus())
            GTEST_SKIP() << "no D-Bus session: run the suite through scripts/test";
        ASSERT_TRUE(sim.start());
        kvKeychainWrapper::setBackend(std::make_shared<KVSystemKeychain>());
        push.setStoredDeviceToken(QStringLiteral("ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12"));
        manager = std::make_unique<kvAuthManager>(&push);
    }
    void TearDown() override
    {
        for (const QString &email : std::as_const(emails))
            kvKeychainWrapper::deleteItemForUsername(email, kvAuthManager::kServiceName);
        if (manager)
            manager->removeStoredCredentials();
        kvKeychainWrapper::setBackend(nullptr);
    }

    // A new address, cleaned up at the end of the test.
    QString newEmail(const char *who = "pilot")
    {
        emails.append(uniqueEmail(who));
        return emails.last();
    }

    // Sends one request and waits for its outcome: the reply and whether it succeeded.
    std::pair<bool, platform::HttpResult> send(const kvAuthManager::Fields &fields)
    {
        bool done = false, succeeded = false;
        platform::HttpResult reply;
        manager->performRequest(
            fields,
            [&](const platform::HttpResult &r) { done = true; succeeded = true; reply = r; },
            [&](const platform::HttpResult &r) { done = true; reply = r; });
        EXPECT_TRUE(korvane::test::spinUntil([&] { return done; }));
        return {succeeded, reply};
    }

    korvane::test::ScopedFeedSim sim;
    APNSManager push;
    std::unique_ptr<kvAuthManager> manager;
    QStringList emails;
};

} // namespace account::test
