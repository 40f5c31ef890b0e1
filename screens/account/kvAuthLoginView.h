#pragma once

#include "screens/account/kvAuthScreen.h"

// The login screen: e-mail and password; a successful login stores the account (the password
// in the keychain) and closes the whole account stack. A keychain that cannot take the
// password is reported and nobody is signed in. Only a refusal by the service signs a stored
// account out, never a transport failure.
class kvAuthLoginView : public kvAuthScreen
{
    Q_OBJECT
public:
    kvAuthLoginView(Callback completion, Callback failure, QObject *parent = nullptr);

    platform::Label *loginLabel();
    platform::Label *loginDescriptionLabel();
    KVButton *loginButton();
    KVButton *forgottenPasswordButton();
    platform::TextField *emailTextField();
    platform::TextField *passwordTextField();
    Callback exitCallback() const { return m_exitCallback; }

    void loadView() override;
    void viewDidLoad() override;
    void setupNavigation() override;
    void viewDidDisappear(bool animated) override;

    void pressedLoginButton();
    void pressedForgottenPassword();
    void close();

protected:
    void mainAction() override { pressedLoginButton(); }

private:
    platform::Label *m_loginLabel = nullptr;
    platform::Label *m_loginDescriptionLabel = nullptr;
    KVButton *m_loginButton = nullptr;
    KVButton *m_forgottenPasswordButton = nullptr;
    platform::TextField *m_emailTextField = nullptr;
    platform::TextField *m_passwordTextField = nullptr;
    Callback m_exitCallback;
};
