#pragma once

#include "core/detail/KVPlaneDetailModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TabBarControllerDelegate.h"
#include "ui/KVBaseViewController.h"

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
class KVPlaneDetailViewController : public KVBaseViewController, public platform::TabBarControllerDelegate
{
    Q_OBJECT

public:
    static inline const QString kLiveDataUpdated = QStringLiteral("com.quillmere.planedetail.livedataupdated");
    static inline const QString kMetadataUpdated = QStringLiteral("com.quillmere.planedetail.metadataupdated");
    static inline const QString kImagesUpdated = QStringLiteral("com.quillmere.planedetail.imagesupdated");
    static inline const QString kTechnicalImageUpdated =
        QStringLiteral("com.quillmere.planedetail.technicalimageupdated");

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

private:
    void buildTabs();
    void startRequests();

    std::shared_ptr<QUILPlane> m_detailPlane;
    KVPlaneDetailModel m_model;
    std::shared_ptr<platform::OperationQueue> m_opQueue;
    platform::ObserverToken m_livedataNotification;
    QPointer<platform::TabBarController> m_tabBarController;
    QList<QPointer<KVPlaneDetailBaseViewController>> m_allControllers;
};
