#pragma once

#include "platform/foundation/DelegatePointer.h"
#include "platform/ui/ViewController.h"

#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {

class MailComposeViewController;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

// What the mail composer tells the screen that presented it. Not owned (see DelegatePointer).
class MailComposeViewControllerDelegate
{
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    // The user finished; the presenter dismisses the composer. `error` is empty unless Failed.
    virtual void mailComposeController(MailComposeViewController *controller, MailComposeResult result,
                                       const QString &error) = 0;
};

// The mail composer as the desktop offers it: a modal page with the recipients, the subject
// and the plain-text body for the user to read and add to, "Cancel" and "Save as .eml" (a mail
// file the user chooses, to send with their own mail program). The draft is kept in memory and
// written only to the file the user chooses; it is never logged.
class MailComposeViewController : public ViewController
{
    Q_OBJECT
public:
    explicit MailComposeViewController(QObject *parent = nullptr);
    ~MailComposeViewController() override;

    // Whether drafts can be made here (the desktop can always save one; tests may say no).
    static bool canSendMail();
    static void setCanSendMail(bool can);

    MailComposeViewControllerDelegate *mailComposeDelegate() const { return m_delegate.get(); }
    void setMailComposeDelegate(MailComposeViewControllerDelegate *delegate) { m_delegate.reset(delegate); }

    void setSubject(const QString &subject);
    void setToRecipients(const QStringList &recipients);
    void setMessageBody(const QString &body, bool isHTML);

    // The draft as it stands (with the user's edits once the page is shown).
    QString subject() const;
    QStringList toRecipients() const { return m_recipients; }
    QString messageBody() const;
    bool isHTML() const { return m_isHTML; }

    // The draft as an Internet message (RFC 5322, UTF-8 plain text).
    QByteArray emlData() const;

    // The buttons' actions.
    bool saveAsEml();
    void cancel();

    QPushButton *saveButton();
    QPushButton *cancelButton();

    void loadView() override;

private:
    void finish(MailComposeResult result, const QString &error = {});

    DelegatePointer<MailComposeViewControllerDelegate> m_delegate;
    QString m_subject;
    QStringList m_recipients;
    QString m_body;
    bool m_isHTML = false;
    QLineEdit *m_subjectField = nullptr;
    QPlainTextEdit *m_bodyEdit = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace platform
