#pragma once

#include "screens/account/kvAuthScreen.h"

// The password-reset screen: the e-mail address; after the service has taken the request the
// user hears "Password reset requested" and the screen pops back.
class kvAuthForgottenPasswordView : public kvAuthScreen
{
    Q_OBJECT
public:
    kvAuthForgottenPasswordView(Callback completion, Callback failure, QObject *parent = nullptr);

    platform::Label *forgottenPasswordLabel();
    platform::Label *forgottenPasswordDescriptionLabel();
    KVButton *forgottenPasswordButton();
    platform::TextField *emailTextField();

    void loadView() override;
    void viewDidLoad() override;

    void pressedForgottenPassword();

protected:
    void mainAction() override { pressedForgottenPassword(); }

private:
    platform::Label *m_forgottenPasswordLabel = nullptr;
    platform::Label *m_forgottenPasswordDescriptionLabel = nullptr;
    KVButton *m_forgottenPasswordButton = nullptr;
    platform::TextField *m_emailTextField = nullptr;
};
