/*
 * Sends a password-reset request for the address in the screen's single field, using
 * kvAuthScreen's form, alert and failure helpers. Unlike the login and create screens it builds
 * its form itself, with the action request_reset and only the e-mail. Once the service accepts,
 * the user is told and the screen pops back; on failure the reason is logged and then shown.
 */
#include "screens/account/kvAuthForgottenPasswordView.h"

#include "core/account/kvAuthManager.h"
#include "platform/foundation/HttpResult.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "ui/KVButton.h"

#include <QVBoxLayout>

using namespace platform;

kvAuthForgottenPasswordView::kvAuthForgottenPasswordView(Callback completion, Callback failure, QObject *parent)
    : kvAuthScreen(std::move(completion), std::move(failure), parent)
{
    setTitle(localized(QStringLiteral("Forgotten password")));
}

// Each getter calls view() first, because only loadView sets these members; asked before the
// screen was shown, it still returns the made widgets and not null.
Label *kvAuthForgottenPasswordView::forgottenPasswordLabel() { view(); return m_forgottenPasswordLabel; }
Label *kvAuthForgottenPasswordView::forgottenPasswordDescriptionLabel() { view(); return m_forgottenPasswordDescriptionLabel; }
KVButton *kvAuthForgottenPasswordView::forgottenPasswordButton() { view(); return m_forgottenPasswordButton; }
TextField *kvAuthForgottenPasswordView::emailTextField() { view(); return m_emailTextField; }

void kvAuthForgottenPasswordView::loadView()
{
    QVBoxLayout *column = nullptr;
    QWidget *page = makePage(&column);
    m_forgottenPasswordLabel = makeHeading(page);
    m_forgottenPasswordDescriptionLabel = makeDescription(page);
    m_emailTextField = makeField(page, localized(QStringLiteral("Email address")), 1, false);
    // The e-mail is the only field, so its return key is labelled Send.
    m_emailTextField->setReturnKeyType(ReturnKeyType::Send);
    m_forgottenPasswordButton = makeButton(page, QString());
    for (QWidget *part : std::initializer_list<QWidget *>{m_forgottenPasswordLabel,
                                                         m_forgottenPasswordDescriptionLabel, m_emailTextField,
                                                         m_forgottenPasswordButton})
        column->addWidget(part);
    column->addStretch(1);
    m_forgottenPasswordButton->addTarget(this, [this](Button *) { pressedForgottenPassword(); });
    setView(page);
}

void kvAuthForgottenPasswordView::viewDidLoad()
{
    kvAuthScreen::viewDidLoad();
    m_forgottenPasswordLabel->setText(localized(QStringLiteral("I've forgotten my password")));
    m_forgottenPasswordDescriptionLabel->setText(localized(
        QStringLiteral("Don't worry, these things happen! We can send you instructions on how to reset your password "
                       "to the email address associated with your account.")));
    m_forgottenPasswordButton->setTitle(localized(QStringLiteral("Reset my password")), ControlStateNormal);
    fitLabels();
}

void kvAuthForgottenPasswordView::pressedForgottenPassword()
{
    // view() first, so the e-mail field read below exists even when this runs before the screen
    // was shown.
    view();
    const QList<QPair<QString, QString>> form{{QStringLiteral("action"), QStringLiteral("request_reset")},
                                              {QStringLiteral("email"), m_emailTextField->text()}};
    sendForm(
        form, m_forgottenPasswordButton,
        [this](const HttpResult &) {
            showAlert(QStringLiteral("Password reset requested"),
                      localized(QStringLiteral("We've sent instructions to the email associated with your account")),
                      localized(QStringLiteral("Ok")));
            // The login screen pushes this screen with empty callbacks, so this check keeps that
            // case from calling an empty callback.
            if (m_completionCallback)
                m_completionCallback();
            // Without a navigation controller nothing pops, and the screen stays after the alert.
            if (NavigationController *navigation = navigationController())
                navigation->popViewController(true);
        },
        [this](const HttpResult &reply) {
            // The log gets both the reply's error text and the service's response message before
            // the user sees the failure alert.
            log(QStringLiteral("Password reset failed: %@ %@"), reply.errorTextForLog(),
                kvAuthManager::responseMessage(reply));
            showFailure(reply,
                        withSupportAddress(QStringLiteral("We were unable to request a password reset for your "
                                                          "Quillmere account. Please try again. If this problem "
                                                          "persists, contact ")),
                        localized(QStringLiteral("Ok")));
        });
}
