#pragma once

#include "platform/ui/ViewController.h"

#include <QImage>
#include <QUrl>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace platform {

enum class ComposeViewControllerResult { Cancelled, Done };

// The social post sheet as the desktop offers it: a modal page with the editable text, the
// image and the link, "Cancel" and "Post". "Post" hands the text and link to the service's web
// page in the user's browser (the desktop has no account of its own to post with); the image
// stays on the page. The completion handler hears the result; the presenter dismisses.
class ComposeViewController : public ViewController
{
    Q_OBJECT
public:
    // The service's page that takes a post ("text" and "url" are added, percent-encoded).
    static inline const QString kPostAddress = QStringLiteral("https://twitter.com/intent/tweet");

    explicit ComposeViewController(QObject *parent = nullptr);
    ~ComposeViewController() override;

    bool setInitialText(const QString &text);
    bool addImage(const QImage &image);
    bool addURL(const QUrl &url);

    QString text() const;
    QImage image() const { return m_image; }
    QUrl url() const { return m_url; }
    // The address "Post" opens.
    QUrl postUrl() const;

    void setCompletionHandler(std::function<void(ComposeViewControllerResult)> handler)
    {
        m_completion = std::move(handler);
    }

    void post();
    void cancel();

    QPushButton *postButton();
    QPushButton *cancelButton();

    void loadView() override;

private:
    void finish(ComposeViewControllerResult result);

    QString m_text;
    QImage m_image;
    QUrl m_url;
    std::function<void(ComposeViewControllerResult)> m_completion;
    QPlainTextEdit *m_textEdit = nullptr;
    QPushButton *m_post = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace platform
