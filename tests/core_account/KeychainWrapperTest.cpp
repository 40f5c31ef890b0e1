/*
 * Checks kvKeychainWrapper's read, store and delete rules against an in-memory keychain that
 * records each backend call, and once more against the desktop's real keychain. The fixture
 * installs the memory keychain as the wrapper's process-wide backend in SetUp and removes it in
 * TearDown. Tests seed or break the keychain through its public fields, call the wrapper's static
 * functions, then compare the returned value, the optional Error and the recorded call list. The
 * call list is what shows that the wrapper skips the backend on missing arguments and skips writes
 * whose result would not change anything.
 */
#include "AccountTestSupport.h"

#include <map>

using account::test::hasSessionBus;
using account::test::uniqueEmail;
using Status = KVKeychainBackend::Status;

namespace {

// A keychain in memory that records the calls it gets. An item stored with an empty text stands
// for one whose data cannot be read.
class MemoryKeychain : public KVKeychainBackend
{
public:
    // The call is recorded before any failure check, so even a refused read shows up in calls. An
    // item stored as empty text comes back as Ok with empty text, which the tests expect the
    // wrapper to report as kUnreadableItem.
    Result readPassword(const QString &service, const QString &account) override
    {
        calls.append(QStringLiteral("read"));
        // When a failure status is set, every read fails with it and leaves items untouched. The
        // third value carries the refusal text.
        if (failReads)
            return {*failReads, {}, QStringLiteral("read refused")};
        const auto it = items.find({service, account});
        if (it == items.end())
            return {Status::NotFound, {}, {}};
        return {Status::Ok, it->second, {}};
    }
    // A write always replaces any stored text for the same service and account pair, unless
    // failWrites is set.
    Result writePassword(const QString &service, const QString &account, const QString &password) override
    {
        calls.append(QStringLiteral("write"));
        if (failWrites)
            return {*failWrites, {}, QStringLiteral("write refused")};
        items[{service, account}] = password;
        return {Status::Ok, {}, {}};
    }
    Result deletePassword(const QString &service, const QString &account) override
    {
        calls.append(QStringLiteral("delete"));
        if (failDeletes)
            return {*failDeletes, {}, QStringLiteral("delete refused")};
        // erase returns how many entries it removed. Zero means there was nothing to delete, and
        // the NotFound status is expected to surface as kItemNotFound.
        if (!items.erase({service, account}))
            return {Status::NotFound, {}, {}};
        return {Status::Ok, {}, {}};
    }

    // Keyed by the pair (service, account), so the same account under two services gives two
    // items.
    std::map<std::pair<QString, QString>, QString> items;
    // Each optional, once set, makes every call of its kind fail with that status until it is
    // reset.
    std::optional<Status> failReads, failWrites, failDeletes;
    // The names "read", "write" and "delete" in call order. Tests clear this list themselves
    // between cases.
    QStringList calls;
};

class KeychainWrapperTest : public ::testing::Test
{
protected:
    // The wrapper's functions are static, so the backend is global. Sharing the pointer lets the
    // test inspect items and calls after each wrapper call.
    void SetUp() override { kvKeychainWrapper::setBackend(keychain); }
    // Clears the global backend so a later test never runs against this fixture's keychain.
    void TearDown() override { kvKeychainWrapper::setBackend(nullptr); }
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    const QString service = QStringLiteral("kvID");
    const QString user = QStringLiteral("pilot@example.com");
};

TEST_F(KeychainWrapperTest, MissingArgumentsAreRefusedBeforeTheKeychainIsAsked)
{
    std::optional<kvKeychainWrapper::Error> error;
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(QString(), service, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kvKeychainWrapper::kMissingArgument);
    EXPECT_EQ(error->domain, QStringLiteral("kvErrorDomain"));
    EXPECT_FALSE(kvKeychainWrapper::storeUsername(user, QString(), service, true, &error));
    EXPECT_EQ(error->code, kvKeychainWrapper::kMissingArgument);
    EXPECT_FALSE(kvKeychainWrapper::deleteItemForUsername(user, QString(), &error));
    EXPECT_EQ(error->code, kvKeychainWrapper::kMissingArgument);
    // An empty list proves all three argument checks ran before the backend was touched.
    EXPECT_TRUE(keychain->calls.isEmpty());
}

TEST_F(KeychainWrapperTest, ReadingGivesThePasswordNothingOrTheKeychainsError)
{
    // error starts out set so the next check shows that a read finding no item clears it, rather
    // than just leaving it empty.
    std::optional<kvKeychainWrapper::Error> error = kvKeychainWrapper::Error{};
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(user, service, &error));
    EXPECT_FALSE(error) << "no item is no error";

    keychain->items[{service, user}] = QStringLiteral("pw");
    EXPECT_EQ(kvKeychainWrapper::getPasswordForUsername(user, service, &error), QStringLiteral("pw"));
    EXPECT_FALSE(error);

    // Overwrites the item with empty text, which the memory keychain treats as unreadable data.
    keychain->items[{service, user}] = QString(); // an item without data
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(user, service, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kvKeychainWrapper::kUnreadableItem);

    keychain->failReads = Status::AccessDenied;
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(user, service, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kvKeychainWrapper::kAccessDenied);
    // The expected message is the wrapper's own text, not the backend's "read refused".
    EXPECT_EQ(error->message, QStringLiteral("The keychain is locked or refused access."))
        << "the keychain's own words stay in the log";
}

TEST_F(KeychainWrapperTest, StoringWritesOnlyWhatChanges)
{
    struct Case {
        const char *name;
        std::optional<QString> existing; // empty text: an unreadable item
        bool updateExisting;
        QStringList calls;
        QString stored;
    };
    // Trace of the last case: the read returns empty text, so the wrapper deletes the unreadable
    // item and then writes "new", giving calls read, delete, write. In "different, keep" the read
    // finds "old" and updateExisting is false, so nothing more is called.
    const Case cases[] = {
        {"new item", std::nullopt, true, {"read", "write"}, "new"},
        {"same password", QStringLiteral("new"), true, {"read"}, "new"},
        {"different, update", QStringLiteral("old"), true, {"read", "write"}, "new"},
        {"different, keep", QStringLiteral("old"), false, {"read"}, "old"},
        {"unreadable item replaced", QString(), true, {"read", "delete", "write"}, "new"},
    };
    for (const Case &c : cases) {
        keychain->items.clear();
        keychain->calls.clear();
        if (c.existing)
            keychain->items[{service, user}] = *c.existing;
        std::optional<kvKeychainWrapper::Error> error;
        EXPECT_TRUE(kvKeychainWrapper::storeUsername(user, QStringLiteral("new"), service, c.updateExisting, &error))
            << c.name;
        EXPECT_FALSE(error) << c.name;
        EXPECT_EQ(keychain->calls, c.calls) << c.name;
        // operator[] would insert an empty entry if the key were missing. Every case leaves an
        // item here, so the comparison sees the stored text.
        EXPECT_EQ((keychain->items[{service, user}]), c.stored) << c.name;
    }
}

TEST_F(KeychainWrapperTest, KeychainFailuresWhileStoringAreHandedBack)
{
    std::optional<kvKeychainWrapper::Error> error;
    keychain->failWrites = Status::AccessDenied;
    EXPECT_FALSE(kvKeychainWrapper::storeUsername(user, QStringLiteral("pw"), service, true, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kvKeychainWrapper::kAccessDenied);

    keychain->failWrites.reset();
    keychain->failReads = Status::NoBackend;
    EXPECT_FALSE(kvKeychainWrapper::storeUsername(user, QStringLiteral("pw"), service, true, &error));
    EXPECT_EQ(error->code, kvKeychainWrapper::kNotAvailable);
    // The one write is the first, refused attempt, which was still recorded. The store whose read
    // fails with NoBackend adds none.
    EXPECT_EQ(keychain->calls.count(QStringLiteral("write")), 1) << "no write after a failed read";

    // An unreadable item that cannot be deleted stays, and the store fails.
    keychain->failReads.reset();
    keychain->items[{service, user}] = QString();
    // Deleting the unreadable item fails with OtherError, and the store is expected to map that to
    // kInternalError.
    keychain->failDeletes = Status::OtherError;
    EXPECT_FALSE(kvKeychainWrapper::storeUsername(user, QStringLiteral("pw"), service, true, &error));
    EXPECT_EQ(error->code, kvKeychainWrapper::kInternalError);
}

TEST_F(KeychainWrapperTest, DeletingAnswersTheKeychainsStatus)
{
    std::optional<kvKeychainWrapper::Error> error;
    keychain->items[{service, user}] = QStringLiteral("pw");
    EXPECT_TRUE(kvKeychainWrapper::deleteItemForUsername(user, service, &error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(kvKeychainWrapper::deleteItemForUsername(user, service, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kvKeychainWrapper::kItemNotFound);
}

// The same store on the desktop's own keychain.
TEST(KeychainWrapperSecretService, StoresReadsAndDeletesInTheRealKeychain)
{
    // The system keychain needs a D-Bus session, so without one the test is skipped rather than
    // failed.
    if (!hasSessionBus())
        GTEST_SKIP() << "no D-Bus session: run the suite through scripts/test";
    kvKeychainWrapper::setBackend(std::make_shared<KVSystemKeychain>());
    // A fresh account name, for which the first read below expects no item and no error.
    const QString user = uniqueEmail();
    const QString service = QStringLiteral("kvID");
    std::optional<kvKeychainWrapper::Error> error;
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(user, service, &error));
    EXPECT_FALSE(error);
    ASSERT_TRUE(kvKeychainWrapper::storeUsername(user, QStringLiteral("first"), service, true, &error))
        << (error ? error->message.toStdString() : std::string());
    // updateExisting is false, so the stored "first" is kept, as the next line checks.
    EXPECT_TRUE(kvKeychainWrapper::storeUsername(user, QStringLiteral("second"), service, false));
    EXPECT_EQ(kvKeychainWrapper::getPasswordForUsername(user, service), QStringLiteral("first"));
    EXPECT_TRUE(kvKeychainWrapper::storeUsername(user, QStringLiteral("second"), service, true));
    EXPECT_EQ(kvKeychainWrapper::getPasswordForUsername(user, service), QStringLiteral("second"));
    EXPECT_TRUE(kvKeychainWrapper::deleteItemForUsername(user, service));
    // After the delete, reading the same account is expected to give nothing.
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(user, service));
    kvKeychainWrapper::setBackend(nullptr);
}

} // namespace
