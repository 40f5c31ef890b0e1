/*
 * Tests kvAuthManager, covering five areas. It checks the device fields added to every request
 * form, which service addresses may receive credentials, and how the service's response text is
 * read and capped. It sends requests to the feed simulator's account service and stores one
 * account's credentials in a keychain. Tests without a fixture need no keychain or service.
 * AccountFixture tests use the desktop keychain through a D-Bus session and remove every address
 * they create. Failure cases swap in FailingKeychain. The last pair reruns this binary as a child
 * process whose session bus address leads nowhere, so the system keychain backend meets a truly
 * absent service.
 */
#include "AccountTestSupport.h"

#include "core/account/KVDeviceIdentifier.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/ExpectWarning.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUuid>

using account::test::AccountFixture;
using account::test::FailingKeychain;
using platform::HttpError;

namespace {

// Returns the first value stored under key, or a null string when the key is absent. Fields is a
// list of pairs, so duplicate keys are possible and countOf can detect them.
QString valueOf(const kvAuthManager::Fields &form, const QString &key)
{
    for (const auto &[k, v] : form)
        if (k == key)
            return v;
    return {};
}

// Counts how many fields carry key, to show that a device field replaced the caller's field rather
// than being added beside it.
int countOf(const kvAuthManager::Fields &form, const QString &key)
{
    int n = 0;
    for (const auto &field : form)
        n += field.first == key ? 1 : 0;
    return n;
}

// Device facts and the form: no keychain or service needed.
TEST(AuthDeviceInfo, NamesTheDeviceAndLeavesOutWhatIsNotKnown)
{
    // A push manager with no stored token, so deviceInfo must leave out push_token.
    APNSManager withoutToken;
    kvAuthManager manager(&withoutToken);
    platform::DeviceInfo::setPreferredLanguage(QStringLiteral("de-DE"));
    platform::DeviceInfo::setLocaleIdentifier(QStringLiteral("de_AT"));
    const QVariantMap info = manager.deviceInfo();
    EXPECT_FALSE(info.contains(QStringLiteral("push_token")));
    // The seven keys always present whether a push token exists or not.
    for (const char *key : {"uuid", "model", "bundle_id", "device_version", "app_version", "language", "country"})
        EXPECT_TRUE(info.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(info.value(QStringLiteral("language")).toString(), QStringLiteral("de-DE"));
    EXPECT_EQ(info.value(QStringLiteral("country")).toString(), QStringLiteral("de_AT"));

    // The identifier is made once and kept.
    const QString uuid = info.value(QStringLiteral("uuid")).toString();
    EXPECT_FALSE(QUuid::fromString(uuid).isNull());
    EXPECT_EQ(manager.deviceInfo().value(QStringLiteral("uuid")).toString(), uuid);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(KVDeviceIdentifier::kDefaultsKey), uuid);

    // The token is set after the manager was made and still appears, so each deviceInfo call reads
    // it fresh.
    withoutToken.setStoredDeviceToken(QStringLiteral("00ff"));
    EXPECT_EQ(manager.deviceInfo().value(QStringLiteral("push_token")).toString(), QStringLiteral("00ff"));
    platform::DeviceInfo::reset();
}

TEST(AuthDeviceInfo, AStoredIdentifierThatIsNotOneIsReplaced)
{
    auto &defaults = platform::UserDefaults::standard();
    // A stored value that does not parse as a UUID is replaced by a new one. The second call
    // returns that same new value, so it was stored.
    defaults.setString(QStringLiteral("not-a-uuid"), KVDeviceIdentifier::kDefaultsKey);
    const QString made = KVDeviceIdentifier::identifier();
    EXPECT_NE(made, QStringLiteral("not-a-uuid"));
    EXPECT_FALSE(QUuid::fromString(made).isNull());
    EXPECT_EQ(KVDeviceIdentifier::identifier(), made);
}

TEST(AuthDeviceInfo, ADeviceKeyReplacesTheCallersFieldOfThatName)
{
    APNSManager push;
    kvAuthManager manager(&push);
    platform::DeviceInfo::setPreferredLanguage(QStringLiteral("fr"));
    // The caller sends language xx. The form holds one language field with the device's fr, while
    // the caller's action keeps its first place.
    const auto form = manager.requestForm({{QStringLiteral("action"), QStringLiteral("login")},
                                           {QStringLiteral("language"), QStringLiteral("xx")},
                                           {QStringLiteral("email"), QStringLiteral("a@b.co")}});
    EXPECT_EQ(countOf(form, QStringLiteral("language")), 1);
    EXPECT_EQ(valueOf(form, QStringLiteral("language")), QStringLiteral("fr"));
    EXPECT_EQ(valueOf(form, QStringLiteral("action")), QStringLiteral("login"));
    EXPECT_EQ(form.first().first, QStringLiteral("action")); // the caller's fields come first
    platform::DeviceInfo::reset();
}

// Credentials go only over https, or over http to this machine.
TEST(AuthRequestAddress, CredentialsTravelOnlyOverHttpsOrToLoopback)
{
    struct Case {
        const char *base;
        bool allowed;
    };
    const Case cases[] = {
        {"https://accounts.example.com/", true},
        {"http://127.0.0.1:8787/", true},
        {"http://[::1]:8787/", true},
        {"http://localhost:9000/", true},
        {"http://accounts.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://10.0.0.5/", false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::Account, QString::fromLatin1(c.base)));
        const QUrl url = kvAuthManager::requestUrl();
        EXPECT_EQ(!url.isEmpty(), c.allowed) << c.base;
        if (c.allowed) {
            // Allowed bases get the versioned API path appended.
            EXPECT_TRUE(url.path().endsWith(QStringLiteral("/auth/api/v1.php"))) << c.base;
        }
    }
    // Restores the service addresses changed by the loop.
    platform::ServiceAddresses::reset();
}

TEST(AuthRequestAddress, APlainHttpServiceGetsNoRequestAndTheCallerHearsWhy)
{
    korvane::test::ScopedFeedSim sim;
    ASSERT_TRUE(sim.start());
    // The simulator's address under a name that is not loopback: refused before sending.
    const QString base = sim.baseUrl().replace(QStringLiteral("127.0.0.1"), QStringLiteral("accounts.invalid"));
    ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::Account, base));
    korvane::test::ExpectWarning refused(QStringLiteral("Account request not sent"));
    APNSManager push;
    kvAuthManager manager(&push);
    bool failed = false, succeeded = false;
    platform::HttpResult reply;
    manager.performRequest({{QStringLiteral("action"), QStringLiteral("login")}},
                           [&](const platform::HttpResult &) { succeeded = true; },
                           [&](const platform::HttpResult &r) { failed = true; reply = r; });
    // The failure callback never runs inside performRequest; spinUntil then waits for it to arrive
    // later.
    EXPECT_FALSE(failed); // never inside the call
    ASSERT_TRUE(korvane::test::spinUntil([&] { return failed; }));
    EXPECT_FALSE(succeeded);
    // The refusal is reported as InvalidUrl, and isRefusal is false because no service answered.
    EXPECT_EQ(reply.error, HttpError::InvalidUrl);
    EXPECT_FALSE(kvAuthManager::isRefusal(reply));
    EXPECT_EQ(refused.matched(), 1);
}

TEST(AuthReplies, TheResponseTextIsTypeCheckedPlainAndCapped)
{
    struct Case {
        const char *name;
        QByteArray body;
        QString expected;
    };
    // 1000 characters, well over kMaxResponseLength, to reach the cap.
    const QString longText(1000, QLatin1Char('x'));
    // Only a string under response in a JSON object yields text. A number, an array, non-JSON and
    // empty input all give a null string. Markup stays literal, and the two line breaks of a
    // newline pair fold to one space. Text over the cap keeps kMaxResponseLength minus one
    // characters plus an ellipsis.
    const Case cases[] = {
        {"a text", R"({"response":"Wrong password"})", QStringLiteral("Wrong password")},
        {"markup stays text", R"({"response":"<b>bold</b>"})", QStringLiteral("<b>bold</b>")},
        {"line breaks folded", "{\"response\":\"a\\n\\nb\"}", QStringLiteral("a b")},
        {"a number", R"({"response":42})", QString()},
        {"an array", R"(["response"])", QString()},
        {"not JSON", "<html>oops</html>", QString()},
        {"empty", "", QString()},
        {"too long", QByteArray("{\"response\":\"") + longText.toLatin1() + "\"}",
         longText.left(kvAuthManager::kMaxResponseLength - 1) + QChar(0x2026)},
    };
    for (const Case &c : cases) {
        platform::HttpResult reply;
        reply.body = c.body;
        EXPECT_EQ(kvAuthManager::responseMessage(reply), c.expected) << c.name;
    }
}

// Against the simulator's account service.
TEST_F(AccountFixture, CreateLoginAndResetGiveTheServiceAnswers)
{
    const QString email = newEmail();
    using F = kvAuthManager::Fields;
    // The local part upper-cased and the domain in mixed case. Used for the duplicate create and
    // the login, it shows the service matches addresses without regard to case.
    const QString mixedCase = email.toUpper().replace(QStringLiteral("@EXAMPLE.COM"), QStringLiteral("@Example.com"));

    auto [created, createReply] = send(F{{"action", "create"}, {"email", email}, {"password", "hunter22"}});
    EXPECT_TRUE(created);
    // 201 for a new account. The duplicate gets 409 and the wrong password 401; isRefusal treats
    // both as refusals.
    EXPECT_EQ(createReply.statusCode, 201);
    EXPECT_TRUE(sim->hasAccount(email.toStdString()));

    auto [again, againReply] = send(F{{"action", "create"}, {"email", mixedCase}, {"password", "other123"}});
    EXPECT_FALSE(again);
    EXPECT_EQ(againReply.statusCode, 409);
    EXPECT_TRUE(kvAuthManager::isRefusal(againReply));
    EXPECT_FALSE(kvAuthManager::responseMessage(againReply).isEmpty());

    EXPECT_TRUE(send(F{{"action", "login"}, {"email", mixedCase}, {"password", "hunter22"}}).first);

    auto [wrong, wrongReply] = send(F{{"action", "login"}, {"email", email}, {"password", "hunter23"}});
    EXPECT_FALSE(wrong);
    EXPECT_EQ(wrongReply.statusCode, 401);
    EXPECT_TRUE(kvAuthManager::isRefusal(wrongReply));

    EXPECT_TRUE(send(F{{"action", "request_reset"}, {"email", email}}).first);
    // The reset request reaches the simulator exactly once for this address.
    EXPECT_EQ(sim->resetRequests(email.toStdString()), 1);

    // The simulator keeps no form of the account service.
    for (const feedsim::RequestRecord &r : sim->recentRequests())
        if (r.target.rfind("/auth/", 0) == 0) {
            // rfind from position 0 is a prefix test. Every recorded request under /auth/ must
            // have an empty recorded form.
            EXPECT_TRUE(r.form.empty()) << r.target;
        }
}

// Only an answer from the service counts as a refusal: a closed connection and a 503 do not, and a
// 403 does.
TEST_F(AccountFixture, TransportFailuresAndServerFaultsAreNotRefusals)
{
    struct Case {
        const char *name;
        feedsim::FaultSpec fault;
        bool refusal;
    };
    feedsim::FaultSpec closed;
    closed.close = true;
    feedsim::FaultSpec unavailable;
    unavailable.status = 503;
    feedsim::FaultSpec forbidden;
    forbidden.status = 403;
    const Case cases[] = {{"connection closed", closed, false},
                          {"service unavailable", unavailable, false},
                          {"forbidden", forbidden, true}};
    for (const Case &c : cases) {
        sim->setFault(feedsim::Endpoint::Account, c.fault);
        // send waits for either callback and reports failure in every case, since each fault makes
        // the login fail.
        auto [ok, reply] = send({{"action", "login"}, {"email", "a@b.co"}, {"password", "x"}});
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(kvAuthManager::isRefusal(reply), c.refusal) << c.name;
        // Faults are cleared after each case so the next one starts from a working service.
        sim->clearFaults();
    }
}

// The stored account, in the real keychain.
TEST_F(AccountFixture, StoresOneAccountAndRemovesIt)
{
    const QString first = newEmail("first");
    const QString second = newEmail("second");
    EXPECT_FALSE(manager->hasValidStoredCredentials());

    // A password with a non-ASCII character checks that it comes back from the keychain unchanged.
    QVariantMap credentials{{"email", first}, {"password", "s3cret ✈"}};
    ASSERT_TRUE(manager->storeUserCredentials(credentials));
    EXPECT_EQ(manager->storedEmail(), first);
    EXPECT_TRUE(manager->hasStoredCredentials());
    EXPECT_EQ(kvKeychainWrapper::getPasswordForUsername(first, kvAuthManager::kServiceName).value_or(QString()),
              QStringLiteral("s3cret ✈"));
    // The same again: still one item, still YES.
    EXPECT_TRUE(manager->storeUserCredentials(credentials));

    // Another account replaces the first, whose password leaves the keychain.
    ASSERT_TRUE(manager->storeUserCredentials({{"email", second}, {"password", "another"}}));
    EXPECT_EQ(manager->storedEmail(), second);
    // For an item that is simply absent, the read returns an empty optional and leaves error
    // unset: a missing item is not an error.
    std::optional<kvKeychainWrapper::Error> error;
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(first, kvAuthManager::kServiceName, &error));
    EXPECT_FALSE(error.has_value());

    // Removing clears the stored email to a null string, makes both checks false and deletes the
    // second account's password.
    manager->removeStoredCredentials();
    EXPECT_TRUE(manager->storedEmail().isNull());
    EXPECT_FALSE(manager->hasValidStoredCredentials());
    EXPECT_FALSE(manager->hasStoredCredentials());
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(second, kvAuthManager::kServiceName));
}

TEST_F(AccountFixture, MissingOrEmptyValuesStoreNothing)
{
    const QString email = newEmail();
    // A missing password, an empty password, an empty email and a password that is not a string.
    // Each one is rejected with kMissingArgument and stores nothing.
    const QVariantMap cases[] = {
        {{"email", email}},
        {{"email", email}, {"password", ""}},
        {{"email", ""}, {"password", "x"}},
        {{"email", email}, {"password", 12345}},
    };
    for (const QVariantMap &credentials : cases) {
        std::optional<kvKeychainWrapper::Error> error;
        EXPECT_FALSE(manager->storeUserCredentials(credentials, &error));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, kvKeychainWrapper::kMissingArgument);
        EXPECT_FALSE(manager->hasValidStoredCredentials());
    }
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(email, kvAuthManager::kServiceName));
}

// A locked or absent keychain: the failure is handed back and nobody is signed in.
TEST(AuthKeychainFailure, ALockedOrAbsentKeychainLeavesNoAccount)
{
    // Each backend status maps to its own wrapper error code.
    const struct {
        const char *name;
        KVKeychainBackend::Status status;
        int code;
    } cases[] = {{"locked", KVKeychainBackend::Status::AccessDenied, kvKeychainWrapper::kAccessDenied},
                 {"absent", KVKeychainBackend::Status::NoBackend, kvKeychainWrapper::kNotAvailable}};
    for (const auto &c : cases) {
        korvane::test::ExpectWarning logged(QStringLiteral("could not be stored in the keychain"));
        APNSManager push;
        kvAuthManager manager(&push);
        auto &defaults = platform::UserDefaults::standard();
        // An earlier signed-in address sits in the defaults. After the failed store that key is
        // gone, so a failure also leaves the earlier account signed out.
        defaults.setString(QStringLiteral("earlier@example.com"), kvAuthManager::kEmailKey);
        // The failing backend is installed after the manager is made, so the manager uses whatever
        // backend is current when it stores.
        kvKeychainWrapper::setBackend(std::make_shared<FailingKeychain>(c.status));
        std::optional<kvKeychainWrapper::Error> error;
        EXPECT_FALSE(manager.storeUserCredentials({{"email", "new@example.com"}, {"password", "pw"}}, &error))
            << c.name;
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(error->code, c.code) << c.name;
        EXPECT_FALSE(error->message.isEmpty());
        EXPECT_FALSE(manager.hasValidStoredCredentials()) << c.name;
        EXPECT_FALSE(defaults.hasKey(kvAuthManager::kEmailKey)) << c.name;
        // The warning watcher is created inside the loop, so each case must log exactly one
        // warning.
        EXPECT_EQ(logged.matched(), 1);
    }
    // Without any keychain installed it is the same as an absent one.
    kvKeychainWrapper::setBackend(nullptr);
    // With no backend at all, storeUsername fails with kNotAvailable, the same code as the
    // NoBackend status.
    std::optional<kvKeychainWrapper::Error> error;
    EXPECT_FALSE(kvKeychainWrapper::storeUsername(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), true,
                                                  &error));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, kvKeychainWrapper::kNotAvailable);
}

} // namespace

namespace {

// The desktop's keychain out of reach for real: this program again, in a process whose session
// bus address leads nowhere (no Secret Service can answer), runs the case below.
TEST(AuthKeychainFailure, ADesktopWithoutAKeychainServiceStoresNoAccount)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The bus address points to a path that does not exist, and the second variable lets the child
    // test run.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/korvane-bus"));
    environment.insert(QStringLiteral("KORVANE_KEYCHAIN_ABSENT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter picks only the child's suite. Also running disabled tests is needed because the
    // child test is DISABLED_ and would otherwise be skipped.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeychainAbsentChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
    // Waits up to 60 s for the child process to exit.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The summary line confirms one test actually ran and passed, which the exit code alone does
    // not show.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Normal runs skip the test through its DISABLED_ prefix. Even when disabled tests are run, it
// skips unless the parent set the environment variable.
TEST(KeychainAbsentChild, DISABLED_StoringFailsAndNobodyIsSignedIn)
{
    if (qEnvironmentVariableIsEmpty("KORVANE_KEYCHAIN_ABSENT_CHILD"))
        GTEST_SKIP() << "runs only as the child of ADesktopWithoutAKeychainServiceStoresNoAccount";
    // The regular expression matches any non-empty message, since the exact warning text from the
    // unreachable service is not fixed.
    korvane::test::expectWarning(QRegularExpression(QStringLiteral(".")));
    kvKeychainWrapper::setBackend(std::make_shared<KVSystemKeychain>());
    APNSManager push;
    kvAuthManager manager(&push);
    std::optional<kvKeychainWrapper::Error> error;
    EXPECT_FALSE(manager.storeUserCredentials({{"email", "absent@example.com"}, {"password", "pw"}}, &error));
    ASSERT_TRUE(error.has_value());
    // Only a non-zero code is required, since which code comes back depends on how the unreachable
    // service fails.
    EXPECT_NE(error->code, 0);
    EXPECT_FALSE(error->message.isEmpty());
    EXPECT_FALSE(manager.hasValidStoredCredentials());
    EXPECT_FALSE(manager.hasStoredCredentials());
    // Removes the system backend installed above.
    kvKeychainWrapper::setBackend(nullptr);
}

} // namespace
