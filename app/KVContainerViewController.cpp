#include "app/KVContainerViewController.h"

#include "app/AppDelegate.h"
#include "app/MapScreenForEngine.h"
#include "core/model/QUILPlane.h"
#include "map/KVAppleMapViewController.h"
#include "map/KVMapBaseViewController.h"
#include "map/KVMapController.h"
#include "map/kvMapView.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewSupport.h"

#include <QPalette>
#include <QWidget>

#include <memory>

using platform::InterfaceOrientation;

KVContainerViewController::KVContainerViewController(QObject *parent) : platform::ViewController(parent)
{
    m_swapFallback.setSingleShot(true);
    m_swapFallback.setInterval(kSwapFallbackMs);
    connect(&m_swapFallback, &QTimer::timeout, this, [this] { performMapEngineSwap(); });
}

KVContainerViewController::~KVContainerViewController()
{
    // The held screen stops its observers and queued work before it goes with its parent.
    if (m_mapController)
        m_mapController->cleanup();
}

void KVContainerViewController::loadView()
{
    auto *root = new QWidget;
    root->setGeometry(platform::Screen::mainBounds().toRect());
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    root->setPalette(palette);
    platform::setAutoresizingMask(root, platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    setView(root);
}

void KVContainerViewController::setVisibleMapController(KVMapBaseViewController *screen)
{
    // Embedding the screen already shown changes nothing (a teardown would release it).
    if (screen && screen == m_mapController)
        return;
    teardownVisibleMapController();
    if (!screen)
        return;
    addChildViewController(screen);
    QWidget *container = view();
    QWidget *screenView = screen->view();
    screenView->setGeometry(container->rect());
    platform::setAutoresizingMask(screenView, platform::autoresizingMask(container));
    screenView->setParent(container);
    screenView->show();
    m_mapController = screen;
    if (m_appeared) {
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
    }
}

void KVContainerViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    if (m_mapController)
        m_mapController->viewWillAppear(animated);
}

void KVContainerViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    m_appeared = true;
    if (m_mapController)
        m_mapController->viewDidAppear(animated);
}

void KVContainerViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    m_appeared = false;
    if (m_mapController)
        m_mapController->viewDidDisappear(animated);
}

void KVContainerViewController::teardownVisibleMapController()
{
    KVMapBaseViewController *screen = m_mapController.data();
    if (!screen)
        return;
    m_mapController = nullptr;
    screen->cleanup();
    if (screen->isViewLoaded()) {
        QWidget *screenView = screen->view();
        screenView->hide();
        screenView->setParent(nullptr);
    }
    screen->removeFromParentViewController();
    // Released once the current main-thread step is over, so that a teardown started from one of
    // the screen's own callbacks does not pull the screen from under it. Its queued work was
    // dropped by cleanup().
    screen->deleteLater();
}

std::optional<KVMapEngineHost::VisibleMap> KVContainerViewController::visibleMap() const
{
    KVMapBaseViewController *screen = m_mapController.data();
    if (!screen)
        return std::nullopt;
    VisibleMap map;
    if (KVMapController *adapter = screen->mapController()) {
        map.isAppleMap = adapter->isAppleMap();
        map.centerCoordinate = adapter->centerCoordinate();
    }
    if (auto *appleMap = qobject_cast<KVAppleMapViewController *>(screen); appleMap && appleMap->mapView())
        map.zoomLevel = appleMap->mapView()->zoomLevel();
    if (auto plane = std::dynamic_pointer_cast<QUILPlane>(screen->selectedMarker()))
        map.selectedPlaneADSHEX = plane->adsHex();
    return map;
}

void KVContainerViewController::requestMapEngineSwap(const Handover &handover)
{
    m_pendingSwap = handover;
    m_swapFallback.start();
}

void KVContainerViewController::performMapEngineSwap()
{
    m_swapFallback.stop();
    if (!m_pendingSwap)
        return;
    const Handover handover = *m_pendingSwap;
    m_pendingSwap.reset();

    // The bookmark store of the application, or else the one the old screen had.
    platform::BookmarkStore *store = m_mapController ? m_mapController->managedObjectContext() : nullptr;
    if (AppDelegate *app = AppDelegate::sharedDelegate(); app && app->viewController() == this)
        store = app->managedObjectContext();

    // What the old screen still had to show the user goes over with the map.
    const KVMapBaseViewController::PendingPrompts prompts =
        m_mapController ? m_mapController->pendingPrompts() : KVMapBaseViewController::PendingPrompts{};

    teardownVisibleMapController();
    KVMapBaseViewController *screen = makeMapScreenForEngine(handover.engine, handover);
    if (!screen) {
        platform::log(QStringLiteral("No map screen for engine %1").arg(handover.engine));
        return;
    }
    screen->setManagedObjectContext(store);
    screen->takeOverPendingPrompts(prompts);
    setVisibleMapController(screen);
    // The new screen starts the feed when it appears: a container that has appeared made it
    // appear just now; a shown one that was never told it appeared makes it appear here; one
    // that is not shown starts the feed itself.
    if (m_appeared)
        return;
    if (isViewLoaded() && view()->isVisible()) {
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
    } else {
        screen->liveData().startTimer();
    }
}

bool KVContainerViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}

bool KVContainerViewController::shouldAutorotate() const
{
    return true;
}

unsigned KVContainerViewController::supportedInterfaceOrientations() const
{
    unsigned mask = 0;
    if (shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft))
        mask |= platform::InterfaceOrientationMaskLandscapeLeft;
    if (shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight))
        mask |= platform::InterfaceOrientationMaskLandscapeRight;
    if (shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait))
        mask |= platform::InterfaceOrientationMaskPortrait;
    if (shouldAutorotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown))
        mask |= platform::InterfaceOrientationMaskPortraitUpsideDown;
    return mask;
}
