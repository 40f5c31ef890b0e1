/*
 * Signs the user in with e-mail and password, leads to the password-reset screen, and offers a
 * Close item when it is the root of its stack. Success stores the account, runs the completion
 * callback and dismisses. Close dismisses too, but the failure callback runs only once the screen
 * has disappeared: close() parks it in m_exitCallback, which viewDidDisappear takes and clears. A
 * refusal from the service also removes stored credentials, while other failures leave them.
 */
#include "screens/account/kvAuthLoginView.h"

#include "core/account/kvAuthManager.h"
#include "platform/foundation/HttpResult.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "screens/account/kvAuthForgottenPasswordView.h"
#include "ui/KVButton.h"

#include <QVBoxLayout>

using namespace platform;

kvAuthLoginView::kvAuthLoginView(Callback completion, Callback failure, QObject *parent)
    : kvAuthScreen(std::move(completion), std::move(failure), parent)
{
    setTitle(localized(QStringLiteral("Login")));
}

// Each getter calls view() first, because only loadView sets these members; asked before the
// screen was shown, it still returns the made widgets and not null.
Label *kvAuthLoginView::loginLabel() { view(); return m_loginLabel; }
Label *kvAuthLoginView::loginDescriptionLabel() { view(); return m_loginDescriptionLabel; }
KVButton *kvAuthLoginView::loginButton() { view(); return m_loginButton; }
KVButton *kvAuthLoginView::forgottenPasswordButton() { view(); return m_forgottenPasswordButton; }
TextField *kvAuthLoginView::emailTextField() { view(); return m_emailTextField; }
TextField *kvAuthLoginView::passwordTextField() { view(); return m_passwordTextField; }

void kvAuthLoginView::loadView()
{
    QVBoxLayout *column = nullptr;
    QWidget *page = makePage(&column);
    m_loginLabel = makeHeading(page);
    m_loginDescriptionLabel = makeDescription(page);
    m_emailTextField = makeField(page, localized(QStringLiteral("Email address")), 1, false);
    m_passwordTextField = makeField(page, localized(QStringLiteral("Password")), 2, true);
    m_loginButton = makeButton(page, QString());
    // Both buttons come from the same helper; only the titles set in viewDidLoad tell them apart.
    m_forgottenPasswordButton = makeButton(page, QString());
    for (QWidget *part : std::initializer_list<QWidget *>{m_loginLabel, m_loginDescriptionLabel, m_emailTextField,
                                                         m_passwordTextField, m_loginButton,
                                                         m_forgottenPasswordButton})
        column->addWidget(part);
    column->addStretch(1);
    m_loginButton->addTarget(this, [this](Button *) { pressedLoginButton(); });
    m_forgottenPasswordButton->addTarget(this, [this](Button *) { pressedForgottenPassword(); });
    setView(page);
}

void kvAuthLoginView::viewDidLoad()
{
    kvAuthScreen::viewDidLoad();
    m_loginLabel->setText(localized(QStringLiteral("Login to your account")));
    m_loginDescriptionLabel->setText(withSupportAddress(QStringLiteral("If you have any problems, please contact ")));
    m_loginButton->setTitle(localized(QStringLiteral("Login to my account")), ControlStateNormal);
    m_forgottenPasswordButton->setTitle(localized(QStringLiteral("I've forgotten my password")), ControlStateNormal);
    fitLabels();
}

void kvAuthLoginView::setupNavigation()
{
    kvAuthScreen::setupNavigation();
    NavigationController *navigation = navigationController();
    // "Close" only as the root of its stack; below the menu the back item leads out.
    if (!navigation || navigation->viewControllers().size() <= 1)
        navigationItem()->setLeftBarButtonItem(new BarButtonItem(
            localized(QStringLiteral("Close")), BarButtonItem::Style::Bordered, this, [this] { close(); }));
}

void kvAuthLoginView::close()
{
    // The failure callback is kept rather than run, so the caller hears of it only after the
    // dismissal, when viewDidDisappear fires.
    m_exitCallback = m_failureCallback;
    dismissViewController(true);
}

void kvAuthLoginView::viewDidDisappear(bool animated)
{
    kvAuthScreen::viewDidDisappear(animated);
    // std::exchange empties m_exitCallback before it runs, so a later disappearance, such as
    // pushing the reset screen, runs nothing; it holds a callback only after close().
    if (Callback exit = std::exchange(m_exitCallback, {}))
        exit();
}

void kvAuthLoginView::pressedForgottenPassword()
{
    // Without a navigation controller the button does nothing.
    if (NavigationController *navigation = navigationController()) {
        // The reset screen gets empty callbacks, so its success only pops back here; it is given
        // this screen's context and auth manager.
        auto *reset = new kvAuthForgottenPasswordView({}, {});
        reset->setContext(context());
        reset->setAuthManager(&authManager());
        navigation->pushViewController(reset, true);
    }
}

void kvAuthLoginView::pressedLoginButton()
{
    view();
    const QString email = m_emailTextField->text();
    const QString password = m_passwordTextField->text();
    sendForm(
        credentialsForm(QStringLiteral("login"), email, password), m_loginButton,
        [this, email, password](const HttpResult &) {
            // A false from storeAccount means the password was not kept; the user stays here, not
            // logged in, and no callback runs.
            if (!storeAccount(email, password,
                              QStringLiteral("Your password could not be kept in the keychain, so you have not been "
                                             "logged in. %@"),
                              localized(QStringLiteral("Ok"))))
                return;
            // Unlike close(), success calls the completion callback at once, before dismissing,
            // and leaves m_exitCallback empty.
            if (m_completionCallback)
                m_completionCallback();
            dismissViewController(true);
        },
        [this](const HttpResult &reply) {
            // Only the service's refusal signs out a stored account; a lost connection does not.
            if (kvAuthManager::isRefusal(reply))
                authManager().removeStoredCredentials();
            showFailure(reply,
                        withSupportAddress(QStringLiteral("We were unable to access your Quillmere account. Please try "
                                                          "again. If this problem persists, contact ")),
                        localized(QStringLiteral("Ok")));
        });
}
