#pragma once

#include "platform/ui/ViewController.h"

#include <QImage>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QLabel;
class QPushButton;

namespace platform {

// The share sheet as the desktop offers it: a modal page that shows what it was given (the
// text, the image, the link) and keeps it, with "Save image…" (a PNG file the user chooses) and
// "Open link" (an http or https link, in the browser), and "Done". Items are texts (QString),
// images (QImage) and addresses (QUrl); a text that is an http or https address counts as the
// link. Nothing is sent anywhere.
class ActivityViewController : public ViewController
{
    Q_OBJECT
public:
    // Activity types that a caller may exclude (kept; the desktop offers none of them).
    static inline const QString kActivityTypePostToWeibo = QStringLiteral("com.apple.UIKit.activity.PostToWeibo");
    static inline const QString kActivityTypeAssignToContact =
        QStringLiteral("com.apple.UIKit.activity.AssignToContact");
    static inline const QString kActivityTypePrint = QStringLiteral("com.apple.UIKit.activity.Print");
    static inline const QString kActivityTypeCopyToPasteboard =
        QStringLiteral("com.apple.UIKit.activity.CopyToPasteboard");
    // The desktop's own activities.
    static inline const QString kActivityTypeSaveImage = QStringLiteral("com.korvane.activity.SaveImage");
    static inline const QString kActivityTypeOpenLink = QStringLiteral("com.korvane.activity.OpenLink");

    explicit ActivityViewController(const QVariantList &activityItems, QObject *parent = nullptr);
    ~ActivityViewController() override;

    const QVariantList &activityItems() const { return m_items; }
    QStringList excludedActivityTypes() const { return m_excluded; }
    void setExcludedActivityTypes(const QStringList &types) { m_excluded = types; }

    // What the items hold: the texts (the link among them), the first image, the link.
    QString text() const;
    QImage image() const;
    QUrl link() const;

    // Runs after each activity (type, done) and after "Done" (empty type, false).
    void setCompletionHandler(std::function<void(const QString &activityType, bool completed)> handler)
    {
        m_completion = std::move(handler);
    }

    // The activities, as the buttons run them. saveImage() answers whether it was done;
    // openLink() reports it to the completion handler once the browser has answered, and shows
    // an alert when no browser took the link.
    bool saveImage();
    void openLink();
    void done();

    QPushButton *saveImageButton();
    QPushButton *openLinkButton();
    QPushButton *doneButton();

    void loadView() override;

private:
    void finished(const QString &type, bool completed);

    QVariantList m_items;
    QStringList m_excluded;
    std::function<void(const QString &, bool)> m_completion;
    QPushButton *m_saveImage = nullptr;
    QPushButton *m_openLink = nullptr;
    QPushButton *m_done = nullptr;
};

} // namespace platform
