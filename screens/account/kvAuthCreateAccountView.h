#pragma once

#include "screens/account/kvAuthScreen.h"

// The create-account screen: e-mail and password; a created account is stored (the password in
// the keychain), announced with "Account created" and the account stack closes. When the
// keychain cannot take the password the user is told the account exists but is not signed in.
class kvAuthCreateAccountView : public kvAuthScreen
{
    Q_OBJECT
public:
    kvAuthCreateAccountView(Callback completion, Callback failure, QObject *parent = nullptr);

    platform::Label *createAccountLabel();
    platform::Label *createAccountDescriptionLabel();
    KVButton *createAccountButton();
    platform::TextField *emailTextField();
    platform::TextField *passwordTextField();

    void loadView() override;
    void viewDidLoad() override;

    void pressedCreateAccount();

protected:
    void mainAction() override { pressedCreateAccount(); }

private:
    platform::Label *m_createAccountLabel = nullptr;
    platform::Label *m_createAccountDescriptionLabel = nullptr;
    KVButton *m_createAccountButton = nullptr;
    platform::TextField *m_emailTextField = nullptr;
    platform::TextField *m_passwordTextField = nullptr;
};
