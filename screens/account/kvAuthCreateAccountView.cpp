/*
 * Builds the create-account form from kvAuthScreen's helpers and sends its e-mail and password as
 * a "create" credentials form. loadView makes the widgets and stacks them in the page's column,
 * viewDidLoad then gives them their texts, and the button or mainAction leads to
 * pressedCreateAccount. On success the account is stored before anything is announced, and if
 * storing fails the screen stays open without running the completion callback.
 */
#include "screens/account/kvAuthCreateAccountView.h"

#include "core/account/kvAuthManager.h"
#include "platform/foundation/HttpResult.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "ui/KVButton.h"

#include <QVBoxLayout>

using namespace platform;

kvAuthCreateAccountView::kvAuthCreateAccountView(Callback completion, Callback failure, QObject *parent)
    : kvAuthScreen(std::move(completion), std::move(failure), parent)
{
    setTitle(localized(QStringLiteral("Create Account")));
}

// Each getter calls view() first, because the members are set only by loadView; a caller asking
// before the screen was shown still gets the made widgets and not null.
Label *kvAuthCreateAccountView::createAccountLabel() { view(); return m_createAccountLabel; }
Label *kvAuthCreateAccountView::createAccountDescriptionLabel() { view(); return m_createAccountDescriptionLabel; }
KVButton *kvAuthCreateAccountView::createAccountButton() { view(); return m_createAccountButton; }
TextField *kvAuthCreateAccountView::emailTextField() { view(); return m_emailTextField; }
TextField *kvAuthCreateAccountView::passwordTextField() { view(); return m_passwordTextField; }

void kvAuthCreateAccountView::loadView()
{
    QVBoxLayout *column = nullptr;
    QWidget *page = makePage(&column);
    m_createAccountLabel = makeHeading(page);
    m_createAccountDescriptionLabel = makeDescription(page);
    m_emailTextField = makeField(page, localized(QStringLiteral("Email address")), 1, false);
    m_passwordTextField = makeField(page, localized(QStringLiteral("Password")), 2, true);
    // The button starts without a title; viewDidLoad gives it one, as it does the heading and
    // description.
    m_createAccountButton = makeButton(page, QString());
    for (QWidget *part : std::initializer_list<QWidget *>{m_createAccountLabel, m_createAccountDescriptionLabel,
                                                         m_emailTextField, m_passwordTextField,
                                                         m_createAccountButton})
        column->addWidget(part);
    // The stretch after the last widget keeps the column packed at the top of the page.
    column->addStretch(1);
    m_createAccountButton->addTarget(this, [this](Button *) { pressedCreateAccount(); });
    setView(page);
}

void kvAuthCreateAccountView::viewDidLoad()
{
    kvAuthScreen::viewDidLoad();
    m_createAccountLabel->setText(localized(QStringLiteral("Create an account")));
    m_createAccountDescriptionLabel->setText(
        localized(QStringLiteral("Quillmere accounts are free and give access to a number of special features")));
    m_createAccountButton->setTitle(localized(QStringLiteral("Create my free account")), ControlStateNormal);
    fitLabels();
}

void kvAuthCreateAccountView::pressedCreateAccount()
{
    // view() comes first so that the text fields read below exist even when this runs before the
    // screen was shown.
    view();
    const QString email = m_emailTextField->text();
    const QString password = m_passwordTextField->text();
    sendForm(
        credentialsForm(QStringLiteral("create"), email, password), m_createAccountButton,
        [this, email, password](const HttpResult &) {
            // storeAccount answering false means the keychain did not take the password; the
            // message given here covers that case, and returning leaves the user on this screen
            // with no callback run.
            if (!storeAccount(email, password,
                              QStringLiteral("Your Quillmere account has been created, but your password could not "
                                             "be kept in the keychain, so you have not been logged in. %@"),
                              QStringLiteral("Ok")))
                return;
            showAlert(localized(QStringLiteral("Account created")),
                      localized(QStringLiteral("Thank you! Your Quillmere account has been setup successfully. We've "
                                               "logged you in automatically.")),
                      localized(QStringLiteral("Ok")));
            // The completion callback may be empty; it runs before the screen is dismissed.
            if (m_completionCallback)
                m_completionCallback();
            dismissViewController(true);
        },
        [this](const HttpResult &reply) {
            showFailure(reply,
                        withSupportAddress(QStringLiteral("We were unable to create your Quillmere account. Please try "
                                                          "again. If this problem persists, contact ")),
                        QStringLiteral("Ok"));
        });
}
