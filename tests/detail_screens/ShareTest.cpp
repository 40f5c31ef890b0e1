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
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

using korvane::test::spinUntil;

// Fixture for the share tests. SetUp replaces the desktop's save-path chooser and URL opener with
// lambdas. They read chooseCancels and browserOpens and write into folder and opened, so a test
// steers a dialog's answer by setting a flag before the click and then inspects the files and
// links. TearDown hands both hooks back and undoes the device settings.
class ShareTest : public korvane::test::DetailScreenHarness
{
protected:
    void SetUp() override
    {
        DetailScreenHarness::SetUp();
        // The first test's pixel arithmetic assumes scale 2: it expects devicePixelRatio 2 and
        // doubles every point value to find a pixel.
        platform::DeviceInfo::setScreenScale(2);
        platform::Image::clearCache();
        // Each test starts without a value stored under the site address key.
        platform::UserDefaults::standard().removeObjectForKey(KVSightingShare::kSiteAddressKey);
        platform::DesktopActions::setSavePathChooser(
            [this](QWidget *, const QString &, const QString &name, const QString &) {
                // An empty path stands for a cancelled dialog. Otherwise the suggested name lands
                // in the temporary folder, so "sighting.png" becomes folder/sighting.png.
                return chooseCancels ? QString() : folder.filePath(name);
            });
        platform::DesktopActions::setUrlOpener([this](const QUrl &url) {
            // Returning false without recording lets a test see the failure alert and also that
            // nothing reached the list of opened links.
            if (!browserOpens)
                return false;
            opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // Empty hooks give DesktopActions back its own behaviour, so no lambda capturing this
        // outlives the fixture.
        platform::DesktopActions::setSavePathChooser({});
        platform::DesktopActions::setUrlOpener({});
        // The debug mail test turns sending off; it is turned back on here in case that test stops
        // early.
        platform::MailComposeViewController::setCanSendMail(true);
        platform::DeviceInfo::reset();
        // The harness is torn down last, after the hooks and device settings set above are
        // restored.
        DetailScreenHarness::TearDown();
    }

    // The detail screen of an aircraft with metadata, on the Overview tab, in a short window so
    // that its table runs below the bottom.
    void openOverview()
    {
        // The predicate keeps only an aircraft whose metadata object is non-empty; the array
        // argument is ignored.
        open(findPlane([](const QJsonObject &meta, const QJsonArray &) { return !meta.isEmpty(); }), false);
        screen->tabBarController()->setSelectedIndex(0);
        // A height of 480 is short enough for the assertion below to hold, so every share image
        // must include rows that are not on screen.
        screen->view()->resize(320, 480);
        QCoreApplication::processEvents();
        table = tableOf(0);
        // An ASSERT in this void helper returns only from the helper; the calling test records the
        // failure and goes on.
        ASSERT_TRUE(table);
        ASSERT_GT(table->contentSize().height(), table->viewport()->height());
    }

    template <typename Sheet> Sheet *presented()
    {
        Sheet *sheet = nullptr;
        // The cast is redone on each spin and its last result is kept. If no Sheet is presented
        // before spinUntil gives up, nullptr comes back, so callers assert on it.
        spinUntil([&] { return (sheet = qobject_cast<Sheet *>(screen->presentedViewController())) != nullptr; });
        return sheet;
    }

    void share()
    {
        // Sharing is always pressed on the first controller, whichever tab is selected. Processing
        // events lets the press's queued work run before a test looks for what it presented.
        screen->allControllers().first()->sharePress();
        QCoreApplication::processEvents();
    }

    // The alert shown last, once one is shown.
    static platform::AlertView *shownAlert()
    {
        platform::AlertView *alert = nullptr;
        // Takes the last of the visible alerts, waiting up to 20 seconds; nullptr means none
        // appeared in time.
        spinUntil([&] {
            const auto shown = platform::AlertView::visibleAlertViews();
            alert = shown.isEmpty() ? nullptr : shown.last();
            return alert != nullptr;
        }, 20000);
        return alert;
    }

    // Files written through the save chooser go here; QTemporaryDir removes the folder along with
    // the fixture.
    QTemporaryDir folder;
    bool chooseCancels = false;
    bool browserOpens = true;
    QList<QUrl> opened;
    // Set by openOverview from tableOf(0), the Overview tab's table.
    platform::TableView *table = nullptr;
};

TEST_F(ShareTest, ShareRendersTheWholeTableOverTheLogoAndOffersTextImageAndLink)
{
    openOverview();
    // Scrolling 60 points first gives a non-zero offset, so the checks after the share show that
    // rendering the whole table leaves the offset where it was.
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
    // Worked numbers: with scale 2 and a content height of 700 points, the image is 2 × (700 + 50)
    // = 1500 pixels high, and the strip starts at pixel row 1400, which is stripTop.
    const qreal scale = image.devicePixelRatio();
    EXPECT_EQ(scale, 2);
    EXPECT_NEAR(image.height() / scale, content.height() + 50, 1);
    EXPECT_NEAR(image.width() / scale, table->viewport()->width(), 1);
    const int stripTop = int(std::lround(content.height() * scale));
    // Four pixels in from the bottom-right corner the strip is still white, so the logo does not
    // fill the strip's width.
    EXPECT_EQ(QColor(image.pixel(image.width() - 4, image.height() - 4)), QColor(Qt::white));
    bool logo = false;
    // Scans the first 60 points (120 pixels) of the row at the strip's middle, stripTop + 50
    // pixels, for any non-white pixel.
    for (int x = 0; x < int(60 * scale) && !logo; ++x)
        logo = QColor(image.pixel(x, stripTop + int(25 * scale))) != QColor(Qt::white);
    EXPECT_TRUE(logo) << "the logo sits at the left of the strip";
    // The live table is as it was.
    EXPECT_EQ(table->contentOffset(), offset);
    EXPECT_EQ(table->geometry(), frame);

    // The sheet: text, image, link, in that order, and the excluded activities.
    const FeedRow row = plane->row();
    // Only the first item is read as text; the image and the link are checked through their own
    // accessors.
    ASSERT_EQ(sheet->activityItems().size(), 3);
    EXPECT_EQ(sheet->activityItems().at(0).toString(),
              QStringLiteral("Spotted! %1 (%2) using Korvane").arg(row.planeReg, row.planeFlightNo));
    EXPECT_EQ(sheet->image(), image);
    // The link is built from the flight number alone.
    EXPECT_EQ(sheet->link(), KVSightingShare::shareLink(row.planeFlightNo));
    EXPECT_TRUE(sheet->link().toString().startsWith(QStringLiteral("http://www.korvane.com/flight/")));
    EXPECT_EQ(sheet->excludedActivityTypes().size(), 4);

    // The image and a grab of the window are kept as artifacts. The 600 ms spin, whose predicate
    // never holds, gives the sheet time to paint before the grab.
    EXPECT_TRUE(image.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("share-image.png"))));
    spinUntil([] { return false; }, 600);
    EXPECT_TRUE(screen->view()->window()->grab().save(QDir(korvane::test::artifactsDir()).filePath(
        QStringLiteral("share-dialog.png"))));

    // "Save image…" writes the picture the user sees; "Open link" hands only the link on.
    QTest::mouseClick(sheet->saveImageButton(), Qt::LeftButton);
    // The chooser hook put the file in folder under the suggested name. A matching size shows that
    // the full rendered image was written, not just the visible part.
    const QImage saved(folder.filePath(QStringLiteral("sighting.png")));
    EXPECT_EQ(saved.size(), image.size());
    QTest::mouseClick(sheet->openLinkButton(), Qt::LeftButton);
    // The opener hook received exactly one URL, and it is the sheet's link.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), sheet->link());
    // Only web addresses ever reach the browser.
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "http:///nohost"})
        EXPECT_FALSE(platform::DesktopActions::openUrl(QUrl(QString::fromLatin1(address)))) << address;
    EXPECT_EQ(opened.size(), 1);
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    // Done dismisses the sheet; spinUntil returns true once nothing is presented.
    EXPECT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }));
}

TEST_F(ShareTest, ATabWithoutATableKeepsTheLastImage)
{
    openOverview();
    share();
    ASSERT_TRUE(presented<platform::ActivityViewController>());
    // The Overview image, taken while its table is showing.
    const QImage first = screen->screenshot();
    // The sheet is dismissed and gone before the next share, so presented() can only find the new
    // sheet.
    screen->dismissViewController(false);
    ASSERT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }));

    // The Photos tab (built 6) has no table.
    auto *tabs = screen->tabBarController();
    // The tab is found by comparing its first child with controller 6, not by index, so a
    // different tab order still selects the Photos tab.
    for (int i = 0; i < tabs->viewControllers().size(); ++i)
        if (tabs->viewControllers()[i]->childViewControllers().value(0) == screen->allControllers().value(6))
            tabs->setSelectedIndex(i);
    share();
    auto *sheet = presented<platform::ActivityViewController>();
    ASSERT_TRUE(sheet);
    // Equal to the Overview image: nothing is rendered from a tab without a table. Both
    // screenshot() and the sheet reuse the last image.
    EXPECT_EQ(screen->screenshot(), first);
    EXPECT_EQ(sheet->image(), first);
}

TEST_F(ShareTest, WithoutTheShareSheetTheActionSheetLeadsToThePostSheet)
{
    openOverview();
    // With system version "5.1" set after opening, sharing shows the action sheet instead of the
    // share sheet, as the test name states.
    platform::DeviceInfo::setSystemVersion(QStringLiteral("5.1"));
    // Scans every widget for a visible ActionSheet and keeps the last one found; a sheet that is
    // not visible is passed over.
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
    // Leaves 400 ms for anything Cancel might present before checking that nothing was.
    spinUntil([] { return false; }, 400);
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "Cancel leads nowhere";

    share();
    options = sheetShown();
    ASSERT_TRUE(options);
    // Button 0 is the post option whose title is checked above.
    QTest::mouseClick(options->buttonAtIndex(0), Qt::LeftButton);
    auto *post = presented<platform::ComposeViewController>();
    ASSERT_TRUE(post);
    const FeedRow row = plane->row();
    EXPECT_EQ(post->text(), KVSightingShare::shareText(row.planeReg, row.planeFlightNo));
    EXPECT_EQ(post->url(), KVSightingShare::shareLink(row.planeFlightNo));
    // The post carries the same image the share sheet would have used.
    EXPECT_EQ(post->image(), screen->screenshot());
    // Posting opens an address through the opener hook. That address is compared in fully encoded
    // form against the prefix kPostAddress.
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
    // After Dismiss, nothing is presented any more.
    QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }));
}

TEST_F(ShareTest, TheDebugMailHoldsTheDeviceAndTheAircraftAndIsWrittenOnlyWhenAsked)
{
    const QString token = QStringLiteral("feedfacecafebeef00112233445566778899aabbccddeeff0011223344556677");
    // The token is stored before the screen opens, and the log is cleared afterwards. The check at
    // the end therefore sees only lines written while the mail was built and saved.
    APNSManager::sharedInstance().setStoredDeviceToken(token);
    openOverview();
    korvane::test::clearCapturedLog();

    // With sending turned off, the debug button presents nothing. The 200 ms spin gives it time to
    // present if it were going to.
    platform::MailComposeViewController::setCanSendMail(false);
    screen->allControllers().first()->debugPress();
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "no mail on a device that cannot send one";

    platform::MailComposeViewController::setCanSendMail(true);
    screen->allControllers().first()->debugPress();
    // With sending turned back on, the same press presents the mail.
    auto *mail = presented<platform::MailComposeViewController>();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject(), QStringLiteral("[KVDebug] Snapshot"));
    EXPECT_TRUE(mail->toRecipients().isEmpty());
    EXPECT_FALSE(mail->isHTML());
    const QString body = mail->messageBody();
    EXPECT_TRUE(body.startsWith(QStringLiteral("Description of the issue (if anything to report):")));
    // The body holds the stored device token and, after its heading, the marker's description.
    EXPECT_TRUE(body.contains(token));
    EXPECT_TRUE(body.contains(QStringLiteral("Raw marker data:\n") + plane->description()));
    EXPECT_TRUE(body.contains(QStringLiteral("Raw Metadata:")));
    EXPECT_TRUE(folder.isValid());
    // No file exists in folder until the save button is pressed.
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "nothing written before the user asks";
    spinUntil([] { return false; }, 600);
    EXPECT_TRUE(screen->view()->window()->grab().save(
        QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("debug-mail.png"))));

    // "Save as .eml" cancelled in the file dialog: the draft stays open.
    chooseCancels = true;
    QTest::mouseClick(mail->saveButton(), Qt::LeftButton);
    EXPECT_EQ(screen->presentedViewController(), mail);
    chooseCancels = false;
    // When a path is returned, the draft is written to folder/message.eml.
    QTest::mouseClick(mail->saveButton(), Qt::LeftButton);
    QFile eml(folder.filePath(QStringLiteral("message.eml")));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    const QByteArray written = eml.readAll();
    // Headers end in CRLF. The token is in the written file even though it must not reach the log.
    EXPECT_TRUE(written.contains("Subject: [KVDebug] Snapshot\r\n"));
    EXPECT_TRUE(written.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
    EXPECT_TRUE(written.contains(token.toLatin1()));
    // A successful save dismisses the mail.
    EXPECT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }));
    // Sixteen characters are enough to catch the token, whether a line holds all of it or only its
    // start.
    for (const QString &line : korvane::test::capturedLog())
        EXPECT_FALSE(line.contains(token.left(16))) << "the token reached the log";
    // Clearing the token keeps it from reaching later tests.
    APNSManager::sharedInstance().setStoredDeviceToken(QString());
}

TEST_F(ShareTest, ACancelledPostSaysSo)
{
    openOverview();
    // As in the post test, system version "5.1" routes sharing through the action sheet.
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

    // Cancelling the post shows one alert with a single Dismiss button and opens nothing.
    QTest::mouseClick(post->cancelButton(), Qt::LeftButton);
    platform::AlertView *alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Cancelled"));
    EXPECT_EQ(alert->message(), QStringLiteral("You cancelled posting your tweet"));
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("Dismiss"));
    EXPECT_TRUE(opened.isEmpty()) << "nothing is posted";
    QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
    // Dismiss closes the alert and the post, and no alert stays visible.
    EXPECT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }, 20000));
    EXPECT_TRUE(platform::AlertView::visibleAlertViews().isEmpty());
}

TEST_F(ShareTest, OpenLinkWithoutABrowserSaysSo)
{
    // The opener hook will refuse the link, as a desktop without a browser would.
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
    // A failed open leaves the sheet presented, so the link can be tried again.
    EXPECT_EQ(screen->presentedViewController(), sheet) << "the sheet stays, with its link";

    // A browser that takes the link shows nothing more.
    browserOpens = true;
    // Now the hook accepts: the link is recorded, and once the queued events have run, no alert is
    // shown.
    QTest::mouseClick(sheet->openLinkButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform::AlertView::visibleAlertViews().isEmpty());
}

// The desktop's opener as the share sheet meets it: a stand-in xdg-open first on the PATH that
// writes down its arguments and its process id, then ends as the case says.
TEST_F(ShareTest, OpenLinkShowsWhatTheDesktopsOpenerAnswered)
{
    // Each case is one ending for the script. alert and stillRunning describe what the sheet and
    // the process must show once the button is enabled again.
    struct Case
    {
        const char *name;
        const char *ending;  // the stand-in's last line
        bool alert;          // whether "Cannot Open Link" is shown
        bool stillRunning;   // whether it is still running when the answer comes
    };
    // Exit codes 3 and 2 and death by signal 9 all count as failure, and exit 0 counts as opened.
    // exec replaces the shell with sleep under the same process id, so the id written by echo $$
    // stays alive after the answer.
    const Case cases[] = {
        {"no method available", "exit 3", true, false},
        {"not found", "exit 2", true, false},
        {"killed", "kill -9 $$", true, false},
        {"opened and ended", "exit 0", false, false},
        {"a browser it waits for", "exec sleep 60", false, true},
    };

    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // Puts bin at the front of PATH for the rest of the test. Its destructor restores the old
    // PATH, even when an ASSERT returns early.
    struct PathFirst
    {
        explicit PathFirst(const QString &folder) : path(qgetenv("PATH"))
        {
            qputenv("PATH", QFile::encodeName(folder) + ':' + path);
        }
        ~PathFirst() { qputenv("PATH", path); }
        QByteArray path;
    } pathFirst(bin.path());
    // With the hook cleared, the open-link button goes through DesktopActions' own opener, which
    // runs the script placed first on PATH.
    platform::DesktopActions::setUrlOpener({});
    openOverview();
    share();
    auto *sheet = presented<platform::ActivityViewController>();
    ASSERT_TRUE(sheet);
    const QUrl link = sheet->link();
    ASSERT_FALSE(link.isEmpty());

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Outputs from the previous case are removed, so stale files cannot satisfy this case's
        // reads.
        QFile::remove(bin.filePath(QStringLiteral("args")));
        QFile::remove(bin.filePath(QStringLiteral("pid")));
        // QSaveFile writes to a temporary file and renames it on commit, so the script is replaced
        // whole.
        QSaveFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Before the case's ending runs, the script writes its argument count and then each
        // argument, one per line, into args, and its process id into pid.
        script.write("#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$#\" \"$@\" > \"$here/args\"\n"
                     "echo $$ > \"$here/pid\"\n");
        script.write(c.ending);
        script.write("\n");
        ASSERT_TRUE(script.commit());
        // The owner execute bit is needed for the script to be run by name.
        ASSERT_TRUE(QFile::setPermissions(script.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QTest::mouseClick(sheet->openLinkButton(), Qt::LeftButton);
        // The button stays disabled until the opener has answered, so it cannot be clicked again
        // meanwhile.
        EXPECT_FALSE(sheet->openLinkButton()->isEnabled()) << "waits for the answer";
        // The button comes back once the opener has answered.
        ASSERT_TRUE(spinUntil([&] { return sheet->openLinkButton()->isEnabled(); }, 20000));
        QCoreApplication::processEvents();

        QFile args(bin.filePath(QStringLiteral("args")));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        // Worked example: for a link L this is "1\nL\n", a count of one followed by L fully
        // encoded, so no other argument reached the script.
        EXPECT_EQ(QString::fromUtf8(args.readAll()),
                  QStringLiteral("1\n%1\n").arg(link.toString(QUrl::FullyEncoded)))
            << "the link alone, as one argument";
        QFile pidFile(bin.filePath(QStringLiteral("pid")));
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        // The id the script wrote from $$.
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
        ASSERT_GT(pid, 0);

        const auto shown = platform::AlertView::visibleAlertViews();
        if (c.alert) {
            // Failure cases show exactly one "Cannot Open Link" alert, which is dismissed before
            // the next case.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown.last()->title(), QStringLiteral("Cannot Open Link"));
            EXPECT_EQ(shown.last()->message(), QStringLiteral("No web browser is available to open the link."));
            QTest::mouseClick(shown.last()->buttonAtIndex(0), Qt::LeftButton);
            EXPECT_TRUE(spinUntil([] { return platform::AlertView::visibleAlertViews().isEmpty(); }, 20000));
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
        EXPECT_EQ(screen->presentedViewController(), sheet) << "the sheet stays";
        // kill with signal 0 sends nothing and only reports whether the id can be signalled. It is
        // expected to succeed only for the case whose sleep runs on.
        EXPECT_EQ(::kill(pid, 0) == 0, c.stillRunning);

        if (c.stillRunning) {
            // Closing the sheet leaves the browser's opener running.
            QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return screen->presentedViewController() == nullptr; }, 20000));
            spinUntil([] { return false; }, 300);
            EXPECT_EQ(::kill(pid, 0), 0) << "still running after the sheet closed";
            ::kill(pid, SIGTERM);
        }
    }
}

} // namespace
