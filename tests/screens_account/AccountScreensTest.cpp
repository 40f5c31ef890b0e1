// The account screens through the screens themselves, against the simulator's account service
// and the desktop's keychain (a private Secret Service under scripts/test).
#include "screens/account/kvAuthCreateAccountView.h"
#include "screens/account/kvAuthForgottenPasswordView.h"
#include "screens/account/kvAuthLoginView.h"
#include "screens/account/kvAuthMenuView.h"

#include "tests/core_account/AccountTestSupport.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/KVButton.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QPixmap>
#include <QTest>

namespace {

using account::test::AccountFixture;
using account::test::FailingKeychain;
using korvane::test::spinUntil;

// A keychain that keeps its caller waiting in an event loop of its own, as the desktop's does
// while a locked keyring asks for its password. `whileWaiting` runs inside that loop; the write
// ends once `release` says so (or after 10 s) and then succeeds.
class SlowKeychain : public KVKeychainBackend
{
public:
    // Queued with a zero-delay timer, so it runs only once writePassword's nested loop has
    // started, while the write is still pending.
    std::function<void()> whileWaiting;
    // Polled every 10 ms inside the nested loop; when unset, the first poll ends the wait.
    std::function<bool()> release;
    // Counts every call to writePassword, including one still waiting, so a second store attempt
    // would show up as 2.
    int writes = 0;

    Result readPassword(const QString &service, const QString &account) override
    {
        // Items are keyed as service, slash, account; an absent key reports NotFound with empty
        // values.
        const auto it = m_items.constFind(service + QLatin1Char('/') + account);
        if (it == m_items.constEnd())
            return {Status::NotFound, {}, {}};
        return {Status::Ok, *it, {}};
    }
    Result writePassword(const QString &service, const QString &account, const QString &password) override
    {
        // Counted before the wait, so a test polling writes sees the call while its caller is
        // still blocked.
        ++writes;
        QEventLoop loop;
        // Both timers use the loop as their context, so their callbacks cannot fire once the loop
        // has gone at the end of this call.
        QTimer::singleShot(0, &loop, [this] {
            if (whileWaiting)
                whileWaiting();
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!release || release())
                loop.quit();
        });
        poll.start(10);
        // Caps the wait at 10 s so a release that never turns true cannot hang the test; the write
        // still succeeds then.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // Stored only after the loop ends, whatever ended it, so a read made during the wait finds
        // nothing for this key.
        m_items.insert(service + QLatin1Char('/') + account, password);
        return {Status::Ok, {}, {}};
    }
    Result deletePassword(const QString &service, const QString &account) override
    {
        // Reports Ok whether or not the key existed.
        m_items.remove(service + QLatin1Char('/') + account);
        return {Status::Ok, {}, {}};
    }

private:
    QHash<QString, QString> m_items;
};

// Each test drives real screens in a visible window. manager, sim, send and newEmail come from
// AccountFixture, and the handler counters start at zero for every test.
class AccountScreens : public AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        // A skipped base setup leaves window and root null, which TearDown tolerates.
        if (IsSkipped())
            return;
        platform::DeviceInfo::setScreenScale(2);
        platform::Image::clearCache();
        window = std::make_unique<platform::Window>();
        root = new platform::ViewController;
        root->view()->setStyleSheet(QStringLiteral("background: rgb(170, 203, 226);"));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The clicks, key presses and grabs below need a shown window, so setup waits until it is
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Root is detached from the window before it is deleted, so the window is never left
        // holding a freed controller; deleting a null root does nothing.
        if (window)
            window->setRootViewController(nullptr);
        delete root;
        window.reset();
        AccountFixture::TearDown();
    }

    // The menu presented from the root, with handlers that count their calls.
    kvAuthMenuView *openMenu()
    {
        // menu is a QPointer, so it reads as null once the presented stack destroys it; each call
        // replaces the previous menu.
        menu = kvAuthMenuView::presentManagerInController(
            root, [this] { ++completions; }, [this] { ++failures; }, manager.get());
        // EXPECT rather than ASSERT: a failure is recorded and the caller still gets the pointer,
        // which may then be null.
        EXPECT_TRUE(spinUntil([&] { return menu && menu->view()->isVisible(); }));
        return menu;
    }
    // True once nothing is presented on root, that is, once the whole navigation stack has been
    // dismissed.
    bool stackClosed() { return spinUntil([&] { return root->presentedViewController() == nullptr; }); }

    platform::ViewController *top() const
    {
        // Null when the menu is gone or has no navigation controller, so a comparison with a
        // screen reports a mismatch rather than crashing.
        auto *navigation = menu ? menu->navigationController() : nullptr;
        return navigation ? navigation->topViewController() : nullptr;
    }
    template <typename Screen> Screen *pushed()
    {
        Screen *screen = nullptr;
        // Waits until the top screen has the requested type and is visible; qobject_cast gives
        // null for any other type, so a timeout returns null and records a failure.
        EXPECT_TRUE(spinUntil([&] {
            screen = qobject_cast<Screen *>(top());
            return screen && screen->view()->isVisible();
        }));
        return screen;
    }

    static void press(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void type(QLineEdit *field, const QString &text)
    {
        // Focus is set first, as a user's click would do, so focus checks and Return handling
        // start from this field.
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    // The alert shown over the window, once there is one.
    platform::AlertView *alert()
    {
        platform::AlertView *shown = nullptr;
        // Polls until some alert is visible and takes the last one listed; each call polls anew
        // and returns null if none appears in time.
        spinUntil([&] {
            const auto alerts = platform::AlertView::visibleAlertViews();
            shown = alerts.isEmpty() ? nullptr : alerts.last();
            return shown != nullptr;
        });
        return shown;
    }
    void dismissAlert()
    {
        // Presses the first button, then waits for every alert to close, so the next step never
        // sees this one.
        if (auto *shown = alert())
            press(shown->buttonAtIndex(0));
        spinUntil([] { return platform::AlertView::visibleAlertViews().isEmpty(); });
    }

    int accountRequests() const
    {
        int n = 0;
        // rfind from position 0 can only match at the start, so this is a prefix test:
        // "/auth/login" counts, "/v1/auth/login" does not.
        for (const feedsim::RequestRecord &r : sim->recentRequests())
            n += r.target.rfind("/auth/", 0) == 0 ? 1 : 0;
        return n;
    }

    void createOnService(const QString &email, const QString &password)
    {
        // Creates the account directly on the service, bypassing the screens, so the test starts
        // from an existing address.
        ASSERT_TRUE(send({{"action", "create"}, {"email", email}, {"password", password}}).first);
    }

    void screenshot(const QString &name)
    {
        // An always-false condition turns spinUntil into a fixed 700 ms wait that keeps the event
        // loop running before the grab.
        spinUntil([] { return false; }, 700);
        // A failed save is reported but does not stop the test.
        EXPECT_TRUE(window->grab().save(QDir(korvane::test::artifactsDir()).filePath(name)));
    }

    std::unique_ptr<platform::Window> window;
    platform::ViewController *root = nullptr;
    QPointer<kvAuthMenuView> menu;
    int completions = 0;
    int failures = 0;
};

TEST_F(AccountScreens, LoginClosesTheStackAndTheMenuThenShowsTheAccount)
{
    const QString email = newEmail();
    createOnService(email, QStringLiteral("hunter22"));
    openMenu();
    EXPECT_EQ(menu->currentView(), menu->loggedOutView());
    EXPECT_EQ(menu->title(), QStringLiteral("Quillmere ID"));
    screenshot(QStringLiteral("account-menu-signed-out.png"));

    // The menu's login button pushes the login screen onto the menu's navigation stack, which
    // pushed() waits for.
    press(menu->loginButton());
    auto *login = pushed<kvAuthLoginView>();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->loginButton()->currentTitle(), QStringLiteral("Login to my account"));
    type(login->emailTextField(), email);
    // Return in the e-mail field moves on to the password field.
    QTest::keyClick(login->emailTextField(), Qt::Key_Return);
    EXPECT_TRUE(login->passwordTextField()->hasFocus());
    type(login->passwordTextField(), QStringLiteral("hunter22"));
    screenshot(QStringLiteral("account-login.png"));
    // Return in the password field logs in.
    QTest::keyClick(login->passwordTextField(), Qt::Key_Return);
    // The closed stack and a single completion call show that the login succeeded.
    ASSERT_TRUE(stackClosed());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(manager->storedEmail(), email);
    EXPECT_TRUE(manager->hasStoredCredentials());

    // A newly opened menu must now show the signed-in view with the address.
    openMenu();
    EXPECT_EQ(menu->currentView(), menu->loggedInView());
    EXPECT_EQ(menu->loggedInAsLabel()->text(), QStringLiteral("Logged in as ") + email);
    screenshot(QStringLiteral("account-menu-signed-in.png"));

    // Log out: the signed-out view, no e-mail, no password.
    press(menu->logoutButton());
    EXPECT_EQ(menu->currentView(), menu->loggedOutView());
    EXPECT_FALSE(manager->hasValidStoredCredentials());
    // The keychain is read directly, past the manager, to show that the password itself was
    // deleted.
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(email, kvAuthManager::kServiceName));
}

TEST_F(AccountScreens, ARefusedLoginShowsTheServiceTextAndSignsOutButALostConnectionDoesNot)
{
    const QString email = newEmail();
    createOnService(email, QStringLiteral("right-one"));
    // Credentials are stored first, so the test can tell which failure keeps them and which
    // removes them.
    ASSERT_TRUE(manager->storeUserCredentials({{"email", email}, {"password", "right-one"}}));
    openMenu();
    press(menu->loginButton());
    auto *login = pushed<kvAuthLoginView>();
    ASSERT_TRUE(login);
    type(login->emailTextField(), email);

    // The connection goes: the default text, the account stays.
    feedsim::FaultSpec closed;
    closed.close = true;
    // With the account endpoint closing its connection, the login fails without any answer from
    // the service.
    sim->setFault(feedsim::Endpoint::Account, closed);
    type(login->passwordTextField(), QStringLiteral("wrong-one"));
    press(login->loginButton());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Error"));
    EXPECT_TRUE(alert()->message().startsWith(QStringLiteral("We were unable to access your Quillmere account.")));
    EXPECT_TRUE(manager->hasValidStoredCredentials());
    dismissAlert();
    // Faults are cleared so the retry reaches the service, which refuses the wrong password still
    // in the field.
    sim->clearFaults();
    ASSERT_TRUE(spinUntil([&] { return login->HUD() == nullptr; })) << "the overlay takes presses until it has gone";

    // The service refuses: its own words, and the stored account goes.
    press(login->loginButton());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), QStringLiteral("The email address or password is incorrect."));
    screenshot(QStringLiteral("account-login-error.png"));
    EXPECT_FALSE(manager->hasValidStoredCredentials());
    EXPECT_FALSE(kvKeychainWrapper::getPasswordForUsername(email, kvAuthManager::kServiceName));
    dismissAlert();
    EXPECT_EQ(top(), login) << "the screen stays open with its values";
    EXPECT_EQ(login->emailTextField()->text(), email);
    EXPECT_EQ(completions, 0);
}

TEST_F(AccountScreens, CreatingAnAccountSignsInOrShowsWhyNot)
{
    const QString email = newEmail();
    openMenu();
    press(menu->createAccountButton());
    auto *create = pushed<kvAuthCreateAccountView>();
    ASSERT_TRUE(create);
    EXPECT_EQ(create->title(), QStringLiteral("Create Account"));
    type(create->emailTextField(), email);
    type(create->passwordTextField(), QStringLiteral("secret-pw"));
    screenshot(QStringLiteral("account-create.png"));
    press(create->createAccountButton());
    ASSERT_TRUE(stackClosed());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Account created"));
    dismissAlert();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(sim->hasAccount(email.toStdString()));
    EXPECT_EQ(manager->storedEmail(), email);

    // The same address again: the service's words in the "Error" alert.
    manager->removeStoredCredentials();
    openMenu();
    press(menu->createAccountButton());
    create = pushed<kvAuthCreateAccountView>();
    ASSERT_TRUE(create);
    // The upper-cased address must still be taken as the existing account.
    type(create->emailTextField(), email.toUpper());
    type(create->passwordTextField(), QStringLiteral("secret-pw"));
    press(create->createAccountButton());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert()->message(), QStringLiteral("An account with this email address already exists."));
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), QStringLiteral("Ok"));
    dismissAlert();
    EXPECT_EQ(completions, 1);
    // A refused creation stores nothing.
    EXPECT_FALSE(manager->hasValidStoredCredentials());
}

TEST_F(AccountScreens, ResetFromTheLoginScreenWorksWithoutHandlersAndPopsBack)
{
    const QString email = newEmail();
    createOnService(email, QStringLiteral("forgotten"));
    openMenu();
    press(menu->loginButton());
    auto *login = pushed<kvAuthLoginView>();
    ASSERT_TRUE(login);
    press(login->forgottenPasswordButton());
    auto *reset = pushed<kvAuthForgottenPasswordView>();
    ASSERT_TRUE(reset);
    // A reset screen pushed from the login screen has no completion callback, so on success it
    // only pops back.
    EXPECT_FALSE(reset->completionCallback());
    type(reset->emailTextField(), email);
    screenshot(QStringLiteral("account-reset.png"));
    press(reset->forgottenPasswordButton());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Password reset requested"));
    dismissAlert();
    EXPECT_TRUE(spinUntil([&] { return top() == login; }));
    EXPECT_EQ(sim->resetRequests(email.toStdString()), 1);
    EXPECT_EQ(completions, 0);
}

TEST_F(AccountScreens, ResetFromTheMenuCallsTheCompletionHandlerAndPopsBack)
{
    const QString email = newEmail();
    createOnService(email, QStringLiteral("forgotten"));
    openMenu();
    press(menu->forgottenPasswordButton());
    auto *reset = pushed<kvAuthForgottenPasswordView>();
    ASSERT_TRUE(reset);
    type(reset->emailTextField(), email);
    press(reset->forgottenPasswordButton());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Password reset requested"));
    dismissAlert();
    // Opened from the menu, the reset reports through the menu's completion handler and returns to
    // the menu.
    EXPECT_TRUE(spinUntil([&] { return top() == menu.data(); }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sim->resetRequests(email.toStdString()), 1);
}

TEST_F(AccountScreens, CloseOnALoginAtTheRootCallsTheFailureHandlerOnceItHasGone)
{
    // Presented directly at the root, not through the menu, so the handlers counted are the login
    // screen's own.
    auto *login = new kvAuthLoginView([this] { ++completions; }, [this] { ++failures; });
    login->setAuthManager(manager.get());
    root->presentViewController(new platform::NavigationController(login), false);
    ASSERT_TRUE(spinUntil([&] { return login->view()->isVisible(); }));
    platform::BarButtonItem *closeItem = login->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(closeItem);
    EXPECT_EQ(closeItem->title(), QStringLiteral("Close"));
    closeItem->trigger();
    // Triggering Close only starts the dismissal; the failure handler must wait until the screen
    // has gone.
    EXPECT_EQ(failures, 0) << "not before the screen has disappeared";
    ASSERT_TRUE(stackClosed());
    EXPECT_TRUE(spinUntil([&] { return failures == 1; }));
    // The extra 300 ms gives a second, late call time to appear before the count is checked again.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(completions, 0);
}

TEST_F(AccountScreens, EmptyFieldsAreSentAsTheyAreAndTheServiceSaysWhatIsMissing)
{
    openMenu();
    press(menu->forgottenPasswordButton());
    auto *reset = pushed<kvAuthForgottenPasswordView>();
    ASSERT_TRUE(reset);
    // Nothing is typed, so the empty address goes to the service and the alert shows its reply.
    press(reset->forgottenPasswordButton());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), QStringLiteral("Please enter your email address."));
    dismissAlert();
    EXPECT_EQ(top(), reset);
}

TEST_F(AccountScreens, ALockedOrAbsentKeychainIsReportedAndNobodyIsSignedIn)
{
    const QString email = newEmail();
    createOnService(email, QStringLiteral("hunter22"));
    // A plain sentence for the user; the keychain's own words only in the log.
    const struct {
        KVKeychainBackend::Status status;
        const char *sentence;
    } cases[] = {
        {KVKeychainBackend::Status::AccessDenied, "The keychain is locked or refused access."},
        {KVKeychainBackend::Status::NoBackend, "The system keychain is not available."},
        {KVKeychainBackend::Status::OtherError, "The keychain could not complete the request."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sentence);
        // The captured log is cleared for each case, so logContains only sees this case's output.
        korvane::test::clearCapturedLog();
        // Set up before the login, so the warning the failed store raises is expected instead of
        // failing the test.
        korvane::test::ExpectWarning logged(QStringLiteral("could not be stored in the keychain"));
        kvKeychainWrapper::setBackend(std::make_shared<FailingKeychain>(c.status));
        openMenu();
        press(menu->loginButton());
        auto *login = pushed<kvAuthLoginView>();
        ASSERT_TRUE(login);
        type(login->emailTextField(), email);
        type(login->passwordTextField(), QStringLiteral("hunter22"));
        press(login->loginButton());
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), QStringLiteral("Error"));
        EXPECT_TRUE(alert()->message().contains(QStringLiteral("have not been logged in")));
        EXPECT_TRUE(alert()->message().endsWith(QLatin1String(c.sentence))) << alert()->message().toStdString();
        // The backend's detail text must reach the log but never the alert, which ends with the
        // plain sentence for the status.
        EXPECT_FALSE(alert()->message().contains(QStringLiteral("The keychain said no.")));
        EXPECT_TRUE(korvane::test::logContains(QStringLiteral("The keychain said no.")));
        dismissAlert();
        EXPECT_EQ(top(), login);
        EXPECT_FALSE(manager->hasValidStoredCredentials());
        EXPECT_EQ(completions, 0);
        // Each case closes its menu and waits for the stack to go, so the next case opens a fresh
        // one.
        menu->close();
        ASSERT_TRUE(stackClosed());
    }
}

TEST_F(AccountScreens, TheOverlayTakesASecondPressAndAReplyNeverReachesAClosedScreen)
{
    const QString email = newEmail();
    createOnService(email, QStringLiteral("hunter22"));
    feedsim::FaultSpec slow;
    // A 600 ms delay keeps the request out long enough for the extra presses below to land while
    // the screen is busy.
    slow.delayMs = 600;
    sim->setFault(feedsim::Endpoint::Account, slow);
    // Cleared so accountRequests counts only the requests made from here on.
    sim->clearRecentRequests();
    openMenu();
    press(menu->loginButton());
    QPointer<kvAuthLoginView> login = pushed<kvAuthLoginView>();
    ASSERT_TRUE(login);
    type(login->emailTextField(), email);
    type(login->passwordTextField(), QStringLiteral("hunter22"));
    press(login->loginButton());
    EXPECT_TRUE(login->isBusy());
    ASSERT_TRUE(login->HUD());
    // A second press, Return and a direct call all come while busy; together with the first press
    // they may produce only one account request.
    press(login->loginButton());
    QTest::keyClick(login->passwordTextField(), Qt::Key_Return);
    login->pressedLoginButton(); // the action itself, as the return key would run it
    ASSERT_TRUE(spinUntil([&] { return !login->isBusy(); }));
    ASSERT_TRUE(stackClosed());
    EXPECT_EQ(accountRequests(), 1);
    EXPECT_EQ(completions, 1);
    manager->removeStoredCredentials();

    // Closed while the request is out: the reply is dropped.
    sim->clearRecentRequests();
    openMenu();
    press(menu->loginButton());
    login = pushed<kvAuthLoginView>();
    ASSERT_TRUE(login);
    type(login->emailTextField(), email);
    type(login->passwordTextField(), QStringLiteral("hunter22"));
    press(login->loginButton());
    // The whole stack is dismissed while the delayed request is out; login is a QPointer because
    // the screen may be destroyed before the reply.
    root->dismissViewController(false);
    ASSERT_TRUE(stackClosed());
    // Waits until the request has really been sent, then gives the reply 300 ms to arrive and be
    // ignored.
    ASSERT_TRUE(spinUntil([&] { return accountRequests() == 1; }));
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(platform::AlertView::visibleAlertViews().isEmpty());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(manager->hasValidStoredCredentials()) << "nothing stored for a closed screen";
}

TEST_F(AccountScreens, BackWhileTheKeychainWaitsLeavesTheScreenAlone)
{
    const QString email = newEmail();
    createOnService(email, QStringLiteral("hunter22"));
    const struct {
        const char *name;
        bool create;
    } screens[] = {{"login", false}, {"create account", true}};
    for (const auto &c : screens) {
        SCOPED_TRACE(c.name);
        // A new keychain for each case, so its write count and callbacks start fresh.
        auto keychain = std::make_shared<SlowKeychain>();
        kvKeychainWrapper::setBackend(keychain);
        sim->clearRecentRequests();
        openMenu();
        press(c.create ? menu->createAccountButton() : menu->loginButton());
        QPointer<kvAuthScreen> screen = c.create ? static_cast<kvAuthScreen *>(pushed<kvAuthCreateAccountView>())
                                                 : static_cast<kvAuthScreen *>(pushed<kvAuthLoginView>());
        ASSERT_TRUE(screen);
        auto *login = qobject_cast<kvAuthLoginView *>(screen.data());
        auto *create = qobject_cast<kvAuthCreateAccountView *>(screen.data());
        // Creating needs an unused address; logging in uses the account created above.
        const QString address = c.create ? newEmail("new") : email;
        type(login ? login->emailTextField() : create->emailTextField(), address);
        type(login ? login->passwordTextField() : create->passwordTextField(), QStringLiteral("hunter22"));
        QPointer<KVButton> button = login ? login->loginButton() : create->createAccountButton();

        bool busyMeanwhile = false;
        bool overlayMeanwhile = false;
        // Runs inside the keychain's nested loop while the first store is pending: it records the
        // busy guard and the overlay, presses again, then goes Back.
        keychain->whileWaiting = [&] {
            busyMeanwhile = screen && screen->isBusy();
            overlayMeanwhile = screen && screen->HUD() && screen->HUD()->isVisible();
            // A second press sends nothing; then Back.
            if (button)
                press(button);
            press(menu->navigationController()->navigationBar()->backButton());
        };
        // The write is held until Back has destroyed the screen, and then it finishes and
        // succeeds.
        keychain->release = [&] { return screen.isNull(); };
        press(button);
        // One write and a destroyed screen show that the second press did not start another store.
        ASSERT_TRUE(spinUntil([&] { return keychain->writes == 1 && screen.isNull(); }));
        EXPECT_TRUE(busyMeanwhile) << "the busy guard stays while the keychain waits";
        EXPECT_TRUE(overlayMeanwhile) << "the overlay stays while the keychain waits";
        spinUntil([] { return false; }, 300);
        EXPECT_EQ(keychain->writes, 1);
        EXPECT_EQ(accountRequests(), 1);
        EXPECT_EQ(completions, 0) << "a closed screen reports nothing";
        EXPECT_TRUE(platform::AlertView::visibleAlertViews().isEmpty());
        // Back leaves the menu on top, with no alert and no completion for the closed screen.
        EXPECT_EQ(top(), menu.data());
        menu->close();
        ASSERT_TRUE(stackClosed());
        // The finished write's credentials are removed before the next case.
        manager->removeStoredCredentials();
    }
}

TEST_F(AccountScreens, ClosingTheMenuCallsTheFailureHandlerOnceItHasGone)
{
    openMenu();
    // Closing only starts the dismissal; the failure handler runs once the menu has gone.
    menu->close();
    EXPECT_EQ(failures, 0) << "not before the menu has disappeared";
    ASSERT_TRUE(stackClosed());
    EXPECT_TRUE(spinUntil([&] { return failures == 1; }));

    // Without handlers nothing is called (and nothing breaks).
    menu = kvAuthMenuView::presentManagerInController(root, {}, {}, manager.get());
    ASSERT_TRUE(spinUntil([&] { return menu->view()->isVisible(); }));
    menu->close();
    ASSERT_TRUE(stackClosed());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(completions, 0);
}

} // namespace
