#pragma once

#include "ui/KVBaseViewController.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {
class WebView;
}

// The page of legal notices, pushed from the settings screen: the notice of the map and
// reference data that the application ships, in a web view.
//
// The notice is the resource "legal-notices.txt": its first line is the heading, the lines
// after it the text. The text is shown as plain text, each line break kept.
class KVLegalViewController : public KVBaseViewController
{
    Q_OBJECT
public:
    struct Notice
    {
        QString heading;
        QString text;
    };

    explicit KVLegalViewController(QObject *parent = nullptr);

    // The web view (the screen's view is loaded first).
    platform::WebView *webView();

    void loadView() override;
    void viewDidLoad() override;

    // The shipped notice; empty when the resource is missing (which is logged).
    static Notice shippedNotice();
    // Splits a notice file: the first line is the heading, the rest the text (line ends
    // normalised to "\n", surrounding blank lines dropped).
    static Notice parseNotice(const QString &fileText);
    // The page that shows a heading over a text. Both are escaped as HTML first, so that the
    // text is shown as written; then each "\n" of the text becomes "<br />".
    static QString pageHTML(const QString &heading, const QString &text);

private:
    // Takes away the cover shown until the page has loaded.
    void uncover();

    QPointer<platform::WebView> m_webView;
    QPointer<QWidget> m_cover;
};
