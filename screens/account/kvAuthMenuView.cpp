/*
 * Builds the account menu as two stacked panels: a signed-out one with the login, create and reset
 * buttons, and a signed-in one with the stored e-mail and a logout button. It shows exactly one of
 * them, chosen by whether the manager holds valid stored credentials. The static presenter wraps
 * the menu in a new navigation stack. Each button pushes a sibling account screen that receives
 * the menu's context, manager and both handlers. Closing records the failure handler as the exit
 * handler, and it runs only after the dismissal has finished, in viewDidDisappear.
 */
#include "screens/account/kvAuthMenuView.h"

#include "core/account/kvAuthManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "screens/account/kvAuthCreateAccountView.h"
#include "screens/account/kvAuthForgottenPasswordView.h"
#include "screens/account/kvAuthLoginView.h"
#include "ui/KVButton.h"

#include <QVBoxLayout>

using namespace platform;

kvAuthMenuView::kvAuthMenuView(Callback completion, Callback failure, QObject *parent)
    : kvAuthScreen(std::move(completion), std::move(failure), parent)
{
    setTitle(localized(QStringLiteral("Quillmere ID")));
}

// A null controller presents nothing and answers nullptr. The context is copied only when the
// controller is a KVBaseViewController. A null manager is allowed, because authManager() then
// falls back to the shared instance.
kvAuthMenuView *kvAuthMenuView::presentManagerInController(ViewController *controller, Callback completion,
                                                           Callback failure, kvAuthManager *manager)
{
    if (!controller)
        return nullptr;
    auto *menu = new kvAuthMenuView(std::move(completion), std::move(failure));
    if (auto *screen = qobject_cast<KVBaseViewController *>(controller))
        menu->setContext(screen->context());
    menu->setAuthManager(manager);
    // The menu is the root of the new stack, which lets push() find the stack later through
    // navigationController().
    auto *navigation = new NavigationController(menu);
    controller->presentViewController(navigation, true);
    return menu;
}

// Each accessor calls view() first, so loadView has run and the pointer it returns is no longer
// the initial nullptr.
KVButton *kvAuthMenuView::createAccountButton() { view(); return m_createAccountButton; }
KVButton *kvAuthMenuView::loginButton() { view(); return m_loginButton; }
KVButton *kvAuthMenuView::forgottenPasswordButton() { view(); return m_forgottenPasswordButton; }
KVButton *kvAuthMenuView::logoutButton() { view(); return m_logoutButton; }
Label *kvAuthMenuView::loggedInAsLabel() { view(); return m_loggedInAsLabel; }
QWidget *kvAuthMenuView::loggedOutView() { view(); return m_loggedOutView; }
QWidget *kvAuthMenuView::loggedInView() { view(); return m_loggedInView; }

QWidget *kvAuthMenuView::currentView()
{
    view();
    // isVisibleTo(page) ignores whether the page itself is on screen, so the answer is right even
    // before the menu appears or after it has been dismissed.
    return m_loggedInView->isVisibleTo(view()) ? m_loggedInView : m_loggedOutView;
}

// Both panels are always built. Which one is visible, and the button titles, are set in
// viewDidLoad, so the buttons start with empty titles.
void kvAuthMenuView::loadView()
{
    QVBoxLayout *column = nullptr;
    QWidget *page = makePage(&column);

    m_loggedOutView = new QWidget(page);
    auto *outColumn = new QVBoxLayout(m_loggedOutView);
    outColumn->setContentsMargins(0, 0, 0, 0);
    outColumn->setSpacing(12);
    m_loginButton = makeButton(m_loggedOutView, QString());
    m_createAccountButton = makeButton(m_loggedOutView, QString());
    m_forgottenPasswordButton = makeButton(m_loggedOutView, QString());
    outColumn->addWidget(m_loginButton);
    outColumn->addWidget(m_createAccountButton);
    outColumn->addWidget(m_forgottenPasswordButton);

    m_loggedInView = new QWidget(page);
    auto *inColumn = new QVBoxLayout(m_loggedInView);
    inColumn->setContentsMargins(0, 0, 0, 0);
    inColumn->setSpacing(12);
    m_loggedInAsLabel = makeDescription(m_loggedInView);
    m_logoutButton = makeButton(m_loggedInView, QString());
    inColumn->addWidget(m_loggedInAsLabel);
    inColumn->addWidget(m_logoutButton);

    column->addWidget(m_loggedOutView);
    column->addWidget(m_loggedInView);
    // The stretch keeps the visible panel at the top of the page instead of spreading it over the
    // height.
    column->addStretch(1);

    m_loginButton->addTarget(this, [this](Button *) { pressedLogin(); });
    m_createAccountButton->addTarget(this, [this](Button *) { pressedCreateNewAccount(); });
    m_forgottenPasswordButton->addTarget(this, [this](Button *) { pressedForgottenPassword(); });
    m_logoutButton->addTarget(this, [this](Button *) { pressedLogout(); });
    setView(page);
}

void kvAuthMenuView::viewDidLoad()
{
    kvAuthScreen::viewDidLoad();
    navigationItem()->setLeftBarButtonItem(new BarButtonItem(localized(QStringLiteral("Close")),
                                                             BarButtonItem::Style::Bordered, this, [this] { close(); }));
    m_loginButton->setTitle(localized(QStringLiteral("Login to an existing account")), ControlStateNormal);
    m_createAccountButton->setTitle(localized(QStringLiteral("Create an account")), ControlStateNormal);
    m_forgottenPasswordButton->setTitle(localized(QStringLiteral("I've forgotten my password")), ControlStateNormal);
    m_logoutButton->setTitle(localized(QStringLiteral("Log out")), ControlStateNormal);
    // The initial panel comes from the stored credentials alone; no request is sent.
    showSignedIn(authManager().hasValidStoredCredentials());
}

void kvAuthMenuView::showSignedIn(bool signedIn)
{
    // Only signing in rewrites the label. After a logout the old text stays, but its panel is
    // hidden.
    if (signedIn)
        m_loggedInAsLabel->setText(
            format(QStringLiteral("%@ %@"), localized(QStringLiteral("Logged in as")), authManager().storedEmail()));
    // Heights are refitted before the switch so the label already has the height its new text
    // needs when it appears.
    fitLabels();
    m_loggedInView->setVisible(signedIn);
    m_loggedOutView->setVisible(!signedIn);
}

void kvAuthMenuView::push(kvAuthScreen *screen)
{
    // The pushed screen talks to the same manager as the menu, including a test's own manager, not
    // necessarily the shared one.
    screen->setContext(context());
    screen->setAuthManager(&authManager());
    // Outside a navigation stack the new screen has nowhere to go and is deleted instead of being
    // left without an owner.
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        delete screen;
}

void kvAuthMenuView::pressedLogin()
{
    push(new kvAuthLoginView(m_completionCallback, m_failureCallback));
}

void kvAuthMenuView::pressedCreateNewAccount()
{
    push(new kvAuthCreateAccountView(m_completionCallback, m_failureCallback));
}

void kvAuthMenuView::pressedForgottenPassword()
{
    push(new kvAuthForgottenPasswordView(m_completionCallback, m_failureCallback));
}

void kvAuthMenuView::pressedLogout()
{
    // Logout is local only: the stored credentials are removed and the menu switches panels
    // without contacting the service.
    authManager().removeStoredCredentials();
    showSignedIn(false);
}

void kvAuthMenuView::close()
{
    // The failure handler is chosen as the exit handler before dismissing; it does not run here
    // but once the menu has disappeared.
    m_exitCallback = m_failureCallback;
    dismissViewController(true);
}

void kvAuthMenuView::viewDidDisappear(bool animated)
{
    kvAuthScreen::viewDidDisappear(animated);
    // std::exchange empties the exit handler before calling it, so a later disappearance, or a
    // handler that re-enters, never runs it twice.
    if (Callback exit = std::exchange(m_exitCallback, {}))
        exit();
}
