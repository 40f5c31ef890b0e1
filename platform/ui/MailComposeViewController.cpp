/*
 * Holds a mail draft (recipients, subject and body) and shows it as a page with Cancel and Save as
 * .eml buttons; saving turns the draft into an RFC 5322 message and writes it to a path the user
 * picks. Setters store their values and, once loadView() has built the page, also push the subject
 * and body into its fields. From then on subject() and messageBody() read those fields, so the
 * user's edits win. Both buttons end in finish(), which hands the result to the delegate or, when
 * there is none, dismisses the composer itself.
 */
#include "platform/ui/MailComposeViewController.h"

#include "platform/ui/DesktopActions.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>

namespace platform {

namespace {

// One flag for the whole process, read and written through the static canSendMail() and
// setCanSendMail().
std::atomic<bool> g_canSendMail{true};

// A header value: plain when it is printable ASCII, else an encoded word.
QByteArray headerValue(const QString &value)
{
    // A single character outside space to tilde makes the whole value an encoded word: its UTF-8
    // bytes in base64 between "=?UTF-8?B?" and "?=". An empty value stays plain.
    bool plain = true;
    for (const QChar c : value)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (plain)
        return value.toLatin1();
    return "=?UTF-8?B?" + value.toUtf8().toBase64() + "?=";
}

} // namespace

MailComposeViewController::MailComposeViewController(QObject *parent) : ViewController(parent)
{
    setTitle(QStringLiteral("New Message"));
}

MailComposeViewController::~MailComposeViewController() = default;

bool MailComposeViewController::canSendMail()
{
    return g_canSendMail;
}

void MailComposeViewController::setCanSendMail(bool can)
{
    g_canSendMail = can;
}

void MailComposeViewController::setSubject(const QString &subject)
{
    m_subject = subject;
    if (m_subjectField)
        m_subjectField->setText(subject);
}

// The list is only stored: the To line on the page is filled from it as it stands when loadView()
// runs.
void MailComposeViewController::setToRecipients(const QStringList &recipients)
{
    m_recipients = recipients;
}

// isHTML only chooses the Content-Type in emlData(); the page always shows and edits the body as
// plain text.
void MailComposeViewController::setMessageBody(const QString &body, bool isHTML)
{
    m_body = body;
    m_isHTML = isHTML;
    if (m_bodyEdit)
        m_bodyEdit->setPlainText(body);
}

QString MailComposeViewController::subject() const
{
    return m_subjectField ? m_subjectField->text() : m_subject;
}

QString MailComposeViewController::messageBody() const
{
    return m_bodyEdit ? m_bodyEdit->toPlainText() : m_body;
}

QPushButton *MailComposeViewController::saveButton()
{
    // view() is called so that the page built in loadView(), and with it m_save, exists before the
    // button is returned.
    view();
    return m_save;
}

QPushButton *MailComposeViewController::cancelButton()
{
    view();
    return m_cancel;
}

void MailComposeViewController::loadView()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("mailComposer"));
    page->setStyleSheet(QStringLiteral("#mailComposer { background: white; }"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(10, 10, 10, 10);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), page);
    m_save = new QPushButton(QStringLiteral("Save as .eml"), page);
    auto *heading = new QLabel(title(), page);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    buttons->addWidget(m_cancel);
    buttons->addWidget(heading, 1);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    auto *form = new QFormLayout;
    auto *to = new QLabel(m_recipients.join(QStringLiteral(", ")), page);
    // Plain text keeps recipient names from being read as markup.
    to->setTextFormat(Qt::PlainText);
    m_subjectField = new QLineEdit(m_subject, page);
    form->addRow(QStringLiteral("To:"), to);
    form->addRow(QStringLiteral("Subject:"), m_subjectField);
    column->addLayout(form);

    m_bodyEdit = new QPlainTextEdit(page);
    m_bodyEdit->setPlainText(m_body);
    column->addWidget(m_bodyEdit, 1);

    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveAsEml(); });
    setView(page);
}

QByteArray MailComposeViewController::emlData() const
{
    QByteArray out;
    out += "MIME-Version: 1.0\r\n";
    out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    QByteArrayList to;
    // Each recipient is encoded on its own, and the results are joined with ", ".
    for (const QString &recipient : m_recipients)
        to.append(headerValue(recipient));
    out += "To: " + to.join(", ") + "\r\n";
    out += "Subject: " + headerValue(subject()) + "\r\n";
    out += m_isHTML ? "Content-Type: text/html; charset=UTF-8\r\n" : "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    QString body = messageBody();
    // Line endings are first unified to LF and then all turned into CRLF, so existing CRLFs are
    // not doubled: "a\r\nb\nc" becomes "a\r\nb\r\nc".
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    out += body.toUtf8();
    // An empty body leaves the output ending in the blank line after the headers, so nothing is
    // added.
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

bool MailComposeViewController::saveAsEml()
{
    // The dialog is parented to the page only when the page is already loaded, so asking for a
    // path never builds it.
    const QString path = DesktopActions::chooseSavePath(isViewLoaded() ? view() : nullptr,
                                                        QStringLiteral("Save as .eml"),
                                                        QStringLiteral("message.eml"),
                                                        QStringLiteral("Mail message (*.eml)"));
    // finish() is not called here, so the delegate hears nothing and nothing is dismissed.
    if (path.isEmpty())
        return false; // the user went back to the draft
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // save leaves an existing file as it was; a failure at any step reports Failed with the file's
    // error text.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(emlData()) < 0 || !file.commit()) {
        finish(MailComposeResult::Failed, file.errorString());
        return false;
    }
    finish(MailComposeResult::Saved);
    return true;
}

void MailComposeViewController::cancel()
{
    finish(MailComposeResult::Cancelled);
}

void MailComposeViewController::finish(MailComposeResult result, const QString &error)
{
    // With a delegate, dismissing is left to it; without one, the composer dismisses itself with
    // animation.
    if (auto *delegate = m_delegate.get())
        delegate->mailComposeController(this, result, error);
    else
        dismissViewController(true);
}

} // namespace platform
