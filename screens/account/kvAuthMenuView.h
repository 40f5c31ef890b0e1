#pragma once

#include "screens/account/kvAuthScreen.h"

// The account menu ("Quillmere ID"): signed in, the stored e-mail with "Log out"; signed out,
// the three ways in (login, create, reset), each pushed with the menu's handlers and manager.
class kvAuthMenuView : public kvAuthScreen
{
    Q_OBJECT
public:
    kvAuthMenuView(Callback completion, Callback failure, QObject *parent = nullptr);

    // The menu with the two handlers as root of a new navigation stack, presented modally and
    // animated from `controller`. (The account manager's presentManagerInController: the manager
    // lives below the screens and cannot show one.)
    static kvAuthMenuView *presentManagerInController(platform::ViewController *controller, Callback completion,
                                                      Callback failure, kvAuthManager *manager = nullptr);

    KVButton *createAccountButton();
    KVButton *loginButton();
    KVButton *forgottenPasswordButton();
    KVButton *logoutButton();
    platform::Label *loggedInAsLabel();
    QWidget *loggedOutView();
    QWidget *loggedInView();
    // The view the menu shows now (loggedInView() or loggedOutView()).
    QWidget *currentView();
    Callback exitCallback() const { return m_exitCallback; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    void pressedLogin();
    void pressedCreateNewAccount();
    void pressedForgottenPassword();
    void pressedLogout();
    void close();

private:
    void showSignedIn(bool signedIn);
    void push(kvAuthScreen *screen);

    KVButton *m_createAccountButton = nullptr;
    KVButton *m_loginButton = nullptr;
    KVButton *m_forgottenPasswordButton = nullptr;
    KVButton *m_logoutButton = nullptr;
    platform::Label *m_loggedInAsLabel = nullptr;
    QWidget *m_loggedOutView = nullptr;
    QWidget *m_loggedInView = nullptr;
    Callback m_exitCallback;
};
