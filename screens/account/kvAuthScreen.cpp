/*
 * Holds what the account screens share: page and widget factories with one look, fitting label
 * heights to the page width, return-key navigation, and a guard that allows one request at a time.
 * sendForm raises the busy flag, disables the given button and shows a progress overlay.
 * endRequest undoes all three, and hudWasHidden forgets and deletes the overlay once it has
 * finished hiding. Reply handlers hold the screen through a QPointer, so a reply for a deleted
 * screen is dropped. storeAccount guards the keychain call, which may run the event loop, in the
 * same way.
 */
#include "screens/account/kvAuthScreen.h"

#include "core/account/kvAuthManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/HttpResult.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "ui/KVButton.h"

#include <QBrush>
#include <QEvent>
#include <QLayout>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace platform;

kvAuthScreen::kvAuthScreen(Callback completion, Callback failure, QObject *parent)
    : KVBaseViewController(parent), m_completionCallback(std::move(completion)),
      m_failureCallback(std::move(failure))
{
}

kvAuthScreen::~kvAuthScreen() = default;

kvAuthManager &kvAuthScreen::authManager() const
{
    // With no manager set, or with null set, the shared manager is used.
    return m_manager ? *m_manager : kvAuthManager::sharedInstance();
}

QWidget *kvAuthScreen::makePage(QVBoxLayout **column)
{
    auto *page = new QWidget;
    // The page has no parent here; the caller passes it to setView. The size is only a starting
    // frame until the page is laid out.
    page->resize(320, 416);
    QPalette palette = page->palette();
    palette.setBrush(QPalette::Window, QBrush(Image::named(QStringLiteral("Cloth")).image()));
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    *column = layout;
    // The screen watches its own page so that eventFilter can refit the labels on every resize.
    page->installEventFilter(this);
    return page;
}

Label *kvAuthScreen::makeHeading(QWidget *parent)
{
    auto *label = new Label(parent);
    label->setFont(Fonts::boldSystemFont(18));
    label->setTextColor(QColor(60, 64, 72));
    label->setShadowColor(Qt::white);
    label->setShadowOffset(QPointF(0, 1));
    // Only labels made here are registered for fitLabels; fields and buttons keep their own
    // heights.
    m_labels.append(label);
    return label;
}

Label *kvAuthScreen::makeDescription(QWidget *parent)
{
    auto *label = new Label(parent);
    label->setFont(Fonts::systemFont(13));
    label->setTextColor(QColor(90, 94, 102));
    label->setNumberOfLines(0);
    m_labels.append(label);
    return label;
}

TextField *kvAuthScreen::makeField(QWidget *parent, const QString &placeholder, int tag, bool secure)
{
    auto *field = new TextField(parent);
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setPlaceholderText(placeholder);
    field->setTag(tag);
    field->setSecureTextEntry(secure);
    // Secure fields get the Go key and the others Next. textFieldShouldReturn moves to the next
    // tag, so the password field, as the last one, runs the main action.
    field->setKeyboardType(secure ? KeyboardType::Default : KeyboardType::EmailAddress);
    field->setAutocapitalizationType(AutocapitalizationType::None);
    field->setReturnKeyType(secure ? ReturnKeyType::Go : ReturnKeyType::Next);
    field->setMinimumHeight(31);
    // The screen is each field's delegate, which routes the return key to textFieldShouldReturn.
    field->setDelegate(this);
    return field;
}

KVButton *kvAuthScreen::makeButton(QWidget *parent, const QString &title)
{
    auto *button = new KVButton(parent);
    button->setTitle(title, ControlStateNormal);
    button->setMinimumHeight(40);
    return button;
}

QString kvAuthScreen::withSupportAddress(const QString &sentence)
{
    // Only the sentence is localized; the address is appended unchanged, so the sentence must end
    // where the address should follow.
    return localized(sentence) + kSupportAddress;
}

void kvAuthScreen::fitLabels()
{
    if (!isViewLoaded())
        return;
    // The left margin is doubled, assuming symmetric margins. With makePage's 20 and a page 320
    // wide, labels are fitted to 280. The width is clamped to at least 1 for a page not yet laid
    // out.
    const int margins = view()->layout() ? view()->layout()->contentsMargins().left() * 2 : 0;
    const qreal width = std::max(1, view()->width() - margins);
    for (const auto &label : std::as_const(m_labels))
        if (label)
            label->setFixedHeight(int(std::ceil(label->sizeThatFits(QSizeF(width, 2000)).height())));
}

bool kvAuthScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of this screen's own page refit; the event is still passed on to the base
    // class.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        fitLabels();
    return KVBaseViewController::eventFilter(watched, event);
}

bool kvAuthScreen::textFieldShouldReturn(TextField *textField)
{
    // With no field carrying the next tag, the main action runs. The method always answers false.
    if (!textField->focusNextFieldByTag())
        mainAction();
    return false;
}

void kvAuthScreen::sendForm(const QList<QPair<QString, QString>> &form, KVButton *button,
                            std::function<void(const HttpResult &)> success,
                            std::function<void(const HttpResult &)> failure)
{
    // A second call while busy is ignored silently: neither handler runs.
    if (m_busy)
        return;
    m_busy = true;
    m_busyButton = button;
    if (button)
        button->setEnabled(false);
    // An overlay from an earlier request that is still hiding is scheduled for deletion before
    // m_HUD is pointed at the new one.
    if (m_HUD)
        m_HUD->deleteLater();
    m_HUD = ProgressHUD::showHUDAddedTo(view(), true);
    m_HUD->setDelegate(this);
    const QPointer<kvAuthScreen> self(this);
    authManager().performRequest(
        form,
        [self, success](const HttpResult &reply) {
            if (!self)
                return;
            // The overlay and the busy guard stay up while the handler runs: storing the account
            // waits for the keychain, whose event loop still delivers presses (a second press, or
            // Back, which deletes this screen). The handler itself checks that the screen is
            // still there after the keychain (storeAccount()).
            success(reply);
            // The success handler may have let the screen be deleted (the keychain runs the event
            // loop), so the screen is checked again before endRequest.
            if (self)
                self->endRequest();
        },
        [self, failure](const HttpResult &reply) {
            if (!self)
                return;
            // On failure the overlay and guard go first, so the alert shown by failure appears
            // with the button enabled again.
            self->endRequest();
            failure(reply);
        });
}

void kvAuthScreen::endRequest()
{
    m_busy = false;
    // The button is re-enabled only if it still exists. The overlay is hidden animated, and m_HUD
    // is cleared later, in hudWasHidden.
    if (m_busyButton)
        m_busyButton->setEnabled(true);
    if (m_HUD)
        m_HUD->hide(true);
}

void kvAuthScreen::hudWasHidden(ProgressHUD *hud)
{
    // An older overlay hidden after a newer one was shown is deleted without clearing the current
    // pointer.
    if (hud == m_HUD)
        m_HUD = nullptr;
    hud->deleteLater();
}

QList<QPair<QString, QString>> kvAuthScreen::credentialsForm(const QString &action, const QString &email,
                                                             const QString &password)
{
    return {{QStringLiteral("action"), action}, {QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}

bool kvAuthScreen::storeAccount(const QString &email, const QString &password, const QString &sentence,
                                const QString &buttonTitle)
{
    std::optional<kvKeychainWrapper::Error> error;
    kvAuthManager &manager = authManager();
    const QPointer<kvAuthScreen> self(this);
    // The keychain may keep the event loop running for a while (an unlock prompt), and the
    // screen may be closed meanwhile: nothing of it is touched once it has gone.
    const bool stored = manager.storeUserCredentials(
        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}, &error);
    if (!self)
        return false;
    if (stored)
        return true;
    // The keychain's message fills the localized sentence's placeholder; with no error reported an
    // empty string is used.
    showAlert(localized(QStringLiteral("Error")), format(localized(sentence), error ? error->message : QString()),
              buttonTitle);
    return false;
}

void kvAuthScreen::showAlert(const QString &title, const QString &message, const QString &buttonTitle)
{
    auto *alert = new AlertView(title, message, nullptr, buttonTitle);
    alert->show(view()->window());
}

void kvAuthScreen::showFailure(const HttpResult &reply, const QString &fallback, const QString &buttonTitle)
{
    const QString response = kvAuthManager::responseMessage(reply);
    // An empty "response" text, for example a transport failure with no body, falls back to the
    // screen's own text.
    showAlert(localized(QStringLiteral("Error")), response.isEmpty() ? fallback : response, buttonTitle);
}

bool kvAuthScreen::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == InterfaceOrientation::Portrait;
}
