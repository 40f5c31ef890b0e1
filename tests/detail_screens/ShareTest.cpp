// Sharing a sighting and the debug mail, through the detail screen and the desktop's share and
// mail stand-ins.
#include "tests/detail_screens/DetailScreenHarness.h"

#include "core/detail/KVSightingShare.h"
#include "core/push/APNSManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/DesktopActions.h"
#include "platform/ui/Image.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/TabBarController.h"

#include <QAbstractButton>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using korvane::test::spinUntil;

class ShareTest : public korvane::test::DetailScreenHarness
{
protected:
    void SetUp() override
    {
        DetailScreenHarness::SetUp();
        platform::DeviceInfo::setScreenScale(2);
        platform::Image::clearCache();
        platform::UserDefaults::standard().removeObjectForKey(KVSightingShare::kSiteAddressKey);
        platform::DesktopActions::setSavePathChooser(
            [this](QWidget *, const QString &, const QString &name, const QString &) {
                return chooseCancels ? QString() : folder.filePath(name);
            });
        platform::DesktopActions::setUrlOpener([this](const QUrl &url) {
            if (!browserOpens)
                return false;
            opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        platform::DesktopActions::setSavePathChooser({});
        platform::DesktopActions::setUrlOpener({});
        platform::MailComposeViewController::setCanSendMail(true);
        platform::DeviceInfo::reset();
        DetailScreenHarness::TearDown();
    }

    // The detail screen of an aircraft with metadata, on the Overview tab, in a short window so
    // that its table runs below the bottom.
    void openOverview()
    {
        open(findPlane([](const QJsonObject &meta, const QJsonArray &) { return !meta.isEmpty(); }), false);
        screen->tabBarController()->setSelectedIndex(0);
        screen->view()->resize(320, 480);
        QCoreApplication::processEvents();
        table = tableOf(0);
        ASSERT_TRUE(table);
        ASSERT_GT(table->contentSize().height(), table->viewport()->height());
    }

    template <typename Sheet> Sheet *presented()
    {
        Sheet *sheet = nullptr;
        spinUntil([&] { return (sheet = qobject_cast<Sheet *>(screen->presentedViewController())) != nullptr; });
        return sheet;
    }

    void share()
    {
        screen->allControllers().first()->sharePress();
        QCoreApplication::processEvents();
    }

    // The alert shown last, once one is shown.
    static platform::AlertView *shownAlert()
    {
        platform::AlertView *alert = nullptr;
        spinUntil([&] {
            const auto shown = platform::AlertView::visibleAlertViews();
            alert = shown.isEmpty() ? nullptr : shown.last();
            return alert != nullptr;
        }, 20000);
        return alert;
    }

    QTemporaryDir folder;
    bool chooseCancels = false;
    bool browserOpens = true;
    QList<QUrl> opened;
    platform::TableView *table = nullptr;
};

TEST_F(ShareTest, ShareRendersTheWholeTableOverTheLogoAndOffersTextImageAndLink)
{
    openOverview();
    table->setContentOffset(QPointF(0, 60));
    const QPointF offset = table->contentOffset();
    const QRect frame = table->geometry();
    const QSizeF content = table->contentSize();

    share();
    auto *sheet = presented<platform::ActivityViewController>();
    ASSERT_TRUE(sheet);

    // The image: every row, plus the 50-point strip with the logo at its left.
    const QImage image = screen->screenshot();
    ASSERT_FALSE(image.isNull());
    const qreal scale = image.devicePixelRatio();
    EXPECT_EQ(scale, 2);
    EXPECT_NEAR(image.height() / scale, content.height() + 50, 1);
    EXPECT_NEAR(image.width() / scale, table->viewport()->width(), 1);
    const int stripTop = int(std::lround(content.height() * scale));
    EXPECT_EQ(QColor(image.pixel(image.width() - 4, image.height() - 4)), QColor(Qt::white));
    bool logo = false;
    for (int x = 0; x < int(60 * scale) && !logo; ++x)
        logo = QColor(image.pixel(x, stripTop + int(25 * scale))) != QColor(Qt::white);
    EXPECT_TRUE(logo) << "the logo sits at the left of the strip";
    // The live table is as it was.
    EXPECT_EQ(table->contentOffset(), offset);
    EXPECT_EQ(table->geometry(), frame);

    // The sheet: text, image, link, in that order, and the excluded activities.
    const FeedRow row = plane->row();
    ASSERT_EQ(sheet->activityItems().size(), 3);
    EXPECT_EQ(sheet->activityItems().at(0).toString(),
              QStringLiteral("Spotted! %1 (%2) using Korvane").arg(row.planeReg, row.planeFlightNo));
    EXPECT_EQ(sheet->image(), image);
    EXPECT_EQ(sheet->link(), KVSightingShare::shareLink(row.planeFlightNo));
    EXPECT_TRUE(sheet->link().toString().startsWith(QStringLiteral("http://www.korvane.com/flight/")));
    EXPECT_EQ(sheet->excludedActivityTypes().size(), 4);

    EXPECT_TRUE(image.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("share-image.png"))));
    spinUntil([] { return false; }, 600);
    EXPECT_TRUE(screen->view()->window()->grab().save(QDir(korvane::test::artifactsDir()).filePath(
        QStringLiteral("share-dialog.png"))));

    // "Save image…" writes the picture the user sees; "Open link" hands only the link on.
    QTest::mouseClick(sheet->saveImageButton(), Qt::LeftButton);
    const QImage saved(folder.filePath(QStringLiteral("sighting.png")));
    EXPECT_EQ(saved.size(), image.size());
    QTest::mouseClick(sheet->openLinkButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), sheet->link());
    // Only web addresses ever reach the browser.
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "http:///nohost"})
        EXPECT_FALSE(platform::DesktopActions::openUrl(QUrl(QString::fromLatin1(address)))) << address;
    EXPECT_EQ(opened.size(), 1);
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }));
}

TEST_F(ShareTest, ATabWithoutATableKeepsTheLastImage)
{
    openOverview();
    share();
    ASSERT_TRUE(presented<platform::ActivityViewController>());
    const QImage first = screen->screenshot();
    screen->dismissViewController(false);
    ASSERT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }));

    // The Photos tab (built 6) has no table.
    auto *tabs = screen->tabBarController();
    for (int i = 0; i < tabs->viewControllers().size(); ++i)
        if (tabs->viewControllers()[i]->childViewControllers().value(0) == screen->allControllers().value(6))
            tabs->setSelectedIndex(i);
    share();
    auto *sheet = presented<platform::ActivityViewController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(screen->screenshot(), first);
    EXPECT_EQ(sheet->image(), first);
}

TEST_F(ShareTest, WithoutTheShareSheetTheActionSheetLeadsToThePostSheet)
{
    openOverview();
    platform::DeviceInfo::setSystemVersion(QStringLiteral("5.1"));
    auto sheetShown = [] {
        platform::ActionSheet *found = nullptr;
        spinUntil([&] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *s = qobject_cast<platform::ActionSheet *>(w); s && s->isVisible())
                    found = s;
            return found != nullptr;
        });
        return found;
    };
    share();
    platform::ActionSheet *options = sheetShown();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->title(), QStringLiteral("Share Options"));
    EXPECT_EQ(options->buttonTitleAtIndex(0), QStringLiteral("Twitter"));
    EXPECT_EQ(options->actionSheetStyle(), platform::ActionSheetStyle::BlackTranslucent);
    QTest::mouseClick(options->buttonAtIndex(options->cancelButtonIndex()), Qt::LeftButton);
    spinUntil([] { return false; }, 400);
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "Cancel leads nowhere";

    share();
    options = sheetShown();
    ASSERT_TRUE(options);
    QTest::mouseClick(options->buttonAtIndex(0), Qt::LeftButton);
    auto *post = presented<platform::ComposeViewController>();
    ASSERT_TRUE(post);
    const FeedRow row = plane->row();
    EXPECT_EQ(post->text(), KVSightingShare::shareText(row.planeReg, row.planeFlightNo));
    EXPECT_EQ(post->url(), KVSightingShare::shareLink(row.planeFlightNo));
    EXPECT_EQ(post->image(), screen->screenshot());
    QTest::mouseClick(post->postButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toString(QUrl::FullyEncoded).startsWith(platform::ComposeViewController::kPostAddress));
    platform::AlertView *alert = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const auto shown = platform::AlertView::visibleAlertViews();
        alert = shown.isEmpty() ? nullptr : shown.last();
        return alert != nullptr;
    }));
    EXPECT_EQ(alert->title(), QStringLiteral("Success"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("Dismiss"));
    QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }));
}

TEST_F(ShareTest, TheDebugMailHoldsTheDeviceAndTheAircraftAndIsWrittenOnlyWhenAsked)
{
    const QString token = QStringLiteral("feedfacecafebeef00112233445566778899aabbccddeeff0011223344556677");
    APNSManager::sharedInstance().setStoredDeviceToken(token);
    openOverview();
    korvane::test::clearCapturedLog();

    platform::MailComposeViewController::setCanSendMail(false);
    screen->allControllers().first()->debugPress();
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "no mail on a device that cannot send one";

    platform::MailComposeViewController::setCanSendMail(true);
    screen->allControllers().first()->debugPress();
    auto *mail = presented<platform::MailComposeViewController>();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject(), QStringLiteral("[KVDebug] Snapshot"));
    EXPECT_TRUE(mail->toRecipients().isEmpty());
    EXPECT_FALSE(mail->isHTML());
    const QString body = mail->messageBody();
    EXPECT_TRUE(body.startsWith(QStringLiteral("Description of the issue (if anything to report):")));
    EXPECT_TRUE(body.contains(token));
    EXPECT_TRUE(body.contains(QStringLiteral("Raw marker data:\n") + plane->description()));
    EXPECT_TRUE(body.contains(QStringLiteral("Raw Metadata:")));
    EXPECT_TRUE(folder.isValid());
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "nothing written before the user asks";
    spinUntil([] { return false; }, 600);
    EXPECT_TRUE(screen->view()->window()->grab().save(
        QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("debug-mail.png"))));

    // "Save as .eml" cancelled in the file dialog: the draft stays open.
    chooseCancels = true;
    QTest::mouseClick(mail->saveButton(), Qt::LeftButton);
    EXPECT_EQ(screen->presentedViewController(), mail);
    chooseCancels = false;
    QTest::mouseClick(mail->saveButton(), Qt::LeftButton);
    QFile eml(folder.filePath(QStringLiteral("message.eml")));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    const QByteArray written = eml.readAll();
    EXPECT_TRUE(written.contains("Subject: [KVDebug] Snapshot\r\n"));
    EXPECT_TRUE(written.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
    EXPECT_TRUE(written.contains(token.toLatin1()));
    EXPECT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }));
    for (const QString &line : korvane::test::capturedLog())
        EXPECT_FALSE(line.contains(token.left(16))) << "the token reached the log";
    APNSManager::sharedInstance().setStoredDeviceToken(QString());
}

TEST_F(ShareTest, ACancelledPostSaysSo)
{
    openOverview();
    platform::DeviceInfo::setSystemVersion(QStringLiteral("5.1"));
    share();
    platform::ActionSheet *options = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *s = qobject_cast<platform::ActionSheet *>(w); s && s->isVisible())
                options = s;
        return options != nullptr;
    }, 20000));
    QTest::mouseClick(options->buttonAtIndex(0), Qt::LeftButton);
    auto *post = presented<platform::ComposeViewController>();
    ASSERT_TRUE(post);

    QTest::mouseClick(post->cancelButton(), Qt::LeftButton);
    platform::AlertView *alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Cancelled"));
    EXPECT_EQ(alert->message(), QStringLiteral("You cancelled posting your tweet"));
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("Dismiss"));
    EXPECT_TRUE(opened.isEmpty()) << "nothing is posted";
    QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }, 20000));
    EXPECT_TRUE(platform::AlertView::visibleAlertViews().isEmpty());
}

TEST_F(ShareTest, OpenLinkWithoutABrowserSaysSo)
{
    browserOpens = false;
    openOverview();
    share();
    auto *sheet = presented<platform::ActivityViewController>();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->openLinkButton(), Qt::LeftButton);
    platform::AlertView *alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Cannot Open Link"));
    EXPECT_EQ(alert->message(), QStringLiteral("No web browser is available to open the link."));
    EXPECT_TRUE(alert->isVisible());
    QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([] { return platform::AlertView::visibleAlertViews().isEmpty(); }, 20000));
    EXPECT_EQ(screen->presentedViewController(), sheet) << "the sheet stays, with its link";

    // A browser that takes the link shows nothing more.
    browserOpens = true;
    QTest::mouseClick(sheet->openLinkButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform::AlertView::visibleAlertViews().isEmpty());
}

} // namespace
