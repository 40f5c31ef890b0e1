#pragma once

#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "ui/KVBaseViewController.h"

#include <QPointer>

#include <functional>

class KVButton;
class kvAuthManager;

namespace platform {
class Label;
struct HttpResult;
}

class QVBoxLayout;

// What the account screens share: the handlers given by the account menu, the account manager
// they talk to, the page they are laid out on, and, for the screens that send a request
// (login, create, reset), one request at a time under a progress overlay.
//
// - While a request runs the overlay covers the screen and the main button is disabled, so a
//   second press sends nothing.
// - A reply that arrives after the screen has gone is dropped.
// - A failure shows the "Error" alert with the service's "response" text (plain, capped) or
//   the screen's default text.
class kvAuthScreen : public KVBaseViewController,
                     public platform::TextFieldDelegate,
                     public platform::ProgressHUDDelegate
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    // The maker's support address named in the screens' texts.
    static inline const QString kSupportAddress = QStringLiteral("support@quillmere.com");

    kvAuthScreen(Callback completion, Callback failure, QObject *parent = nullptr);
    ~kvAuthScreen() override;

    Callback completionCallback() const { return m_completionCallback; }
    Callback failureCallback() const { return m_failureCallback; }

    // The account manager (the shared one unless a test sets its own before the view loads).
    kvAuthManager &authManager() const;
    void setAuthManager(kvAuthManager *manager) { m_manager = manager; }

    // A request is out.
    bool isBusy() const { return m_busy; }
    platform::ProgressHUD *HUD() const { return m_HUD; }

    // The return key: the field with the next tag, or the screen's main action.
    bool textFieldShouldReturn(platform::TextField *textField) override;
    void hudWasHidden(platform::ProgressHUD *hud) override;

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    // The screen's main action (the return key of the last field runs it).
    virtual void mainAction() {}

    // A page with the "Cloth" background and a column for the screen's parts.
    QWidget *makePage(QVBoxLayout **column);
    platform::Label *makeHeading(QWidget *parent);
    platform::Label *makeDescription(QWidget *parent);
    platform::TextField *makeField(QWidget *parent, const QString &placeholder, int tag, bool secure);
    KVButton *makeButton(QWidget *parent, const QString &title);

    // Sends the form under the overlay, unless a request is out. `button` is disabled meanwhile;
    // on success the overlay and the guard stay until `success` has returned (it may wait for
    // the keychain), on failure they go before `failure` runs.
    void sendForm(const QList<QPair<QString, QString>> &form, KVButton *button,
                  std::function<void(const platform::HttpResult &)> success,
                  std::function<void(const platform::HttpResult &)> failure);
    // The form of a login or create request.
    static QList<QPair<QString, QString>> credentialsForm(const QString &action, const QString &email,
                                                          const QString &password);
    // Stores the account the service has just accepted. When the keychain cannot take the
    // password, shows the "Error" alert with `sentence` and the keychain's words (button
    // `buttonTitle`) and answers false: nobody is signed in. Also answers false, touching
    // nothing, when the screen was closed (deleted) while the keychain was busy; the caller must
    // then return at once.
    bool storeAccount(const QString &email, const QString &password, const QString &sentence,
                      const QString &buttonTitle);
    // The "Error" alert with the reply's "response" text or `fallback`.
    void showFailure(const platform::HttpResult &reply, const QString &fallback, const QString &buttonTitle);
    void showAlert(const QString &title, const QString &message, const QString &buttonTitle);
    // Gives the page's labels the height their texts need at the page's width (after a text
    // changes; the page's resizing does it by itself).
    void fitLabels();
    // A sentence of the screen's texts followed by the support address.
    static QString withSupportAddress(const QString &sentence);

    Callback m_completionCallback;
    Callback m_failureCallback;

private:
    void endRequest();

    kvAuthManager *m_manager = nullptr;
    QList<QPointer<platform::Label>> m_labels;
    QPointer<platform::ProgressHUD> m_HUD;
    QPointer<KVButton> m_busyButton;
    bool m_busy = false;
};
