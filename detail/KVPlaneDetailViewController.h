#pragma once

#include "core/detail/KVPlaneDetailModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/TabBarControllerDelegate.h"
#include "ui/KVBaseViewController.h"

#include <QImage>
#include <QList>
#include <QPointer>

#include <memory>

class QUILPlane;
class KVPlaneDetailBaseViewController;
namespace platform {
class OperationQueue;
class TabBarController;
}

// The aircraft detail screen: eight tabs about one aircraft, in the user's saved order. It
// derives the texts the tabs show (KVPlaneDetailModel), keeps them current with the live feed,
// asks the maker's photo service for the photo list, the metadata and the technical drawing,
// and tells its tabs of every change through the four detail notifications.
//
// Its tabs ask it to share the sighting ("com.quillmere.share": the selected tab's table drawn
// whole with the logo strip, the share text and the link, on the share sheet) and to compose
// the debug mail ("com.quillmere.debug.snapshot").
class KVPlaneDetailViewController : public KVBaseViewController,
                                    public platform::TabBarControllerDelegate,
                                    public platform::ActionSheetDelegate,
                                    public platform::MailComposeViewControllerDelegate
{
    Q_OBJECT

public:
    static inline const QString kLiveDataUpdated = QStringLiteral("com.quillmere.planedetail.livedataupdated");
    static inline const QString kMetadataUpdated = QStringLiteral("com.quillmere.planedetail.metadataupdated");
    static inline const QString kImagesUpdated = QStringLiteral("com.quillmere.planedetail.imagesupdated");
    static inline const QString kTechnicalImageUpdated =
        QStringLiteral("com.quillmere.planedetail.technicalimageupdated");
    static inline const QString kShareNotification = QStringLiteral("com.quillmere.share");
    static inline const QString kDebugSnapshotNotification = QStringLiteral("com.quillmere.debug.snapshot");

    explicit KVPlaneDetailViewController(std::shared_ptr<QUILPlane> plane, QObject *parent = nullptr);
    ~KVPlaneDetailViewController() override;

    void viewDidLoad() override;

    // Derives the texts and starts the three requests.
    void parsePlaneData();
    // Refreshes the live texts from the aircraft's current values.
    void recacheLivePlaneData();

    const std::shared_ptr<QUILPlane> &detailPlane() const { return m_detailPlane; }
    // The aircraft's values now (a copy taken under its lock).
    FeedRow planeRow() const;
    const KVPlaneDetailModel &model() const { return m_model; }

    platform::TabBarController *tabBarController() const;
    // The tab screens in built order.
    const QList<QPointer<KVPlaneDetailBaseViewController>> &allControllers() const { return m_allControllers; }
    // The screen titles of the tabs in built order.
    static QStringList builtTitles();

    void didSelectViewController(platform::TabBarController *tabBarController,
                                 platform::ViewController *controller) override;

    // Shares the sighting: renders screenshot() from the selected tab's table (kept as it was
    // when the tab has none), then offers the text, the image and the link on the share sheet,
    // or, on a system without one, the "Share Options" action sheet.
    void socialShare();
    // The last image rendered for sharing (null until one was).
    QImage screenshot() const { return m_screenshot; }
    // "Twitter" (index 0) opens the post sheet with the text, the link and the image.
    void clickedButtonAtIndex(platform::ActionSheet *actionSheet, int buttonIndex) override;
    // The debug mail draft on the mail composer, when the platform can make one.
    void debugSnapshot();
    void mailComposeController(platform::MailComposeViewController *controller, platform::MailComposeResult result,
                               const QString &error) override;

private:
    // The share image: the table's whole content (drawn from the table's rows, the table itself
    // left as it is) over a white strip with "mini-logo.png".
    QImage renderShareImage() const;
    void buildTabs();
    void startRequests();

    std::shared_ptr<QUILPlane> m_detailPlane;
    KVPlaneDetailModel m_model;
    std::shared_ptr<platform::OperationQueue> m_opQueue;
    platform::ObserverToken m_livedataNotification;
    platform::ObserverToken m_shareNotification;
    platform::ObserverToken m_debugNotification;
    QImage m_screenshot;
    QPointer<platform::TabBarController> m_tabBarController;
    QList<QPointer<KVPlaneDetailBaseViewController>> m_allControllers;
};
