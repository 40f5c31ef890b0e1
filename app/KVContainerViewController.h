#pragma once

#include "map/KVMapBaseViewController.h"
#include "platform/ui/ViewController.h"
#include "ui/KVMapEngineHost.h"

#include <QPointer>
#include <QTimer>

#include <optional>

// The root view controller of the window: holds the one visible map screen as a child and
// replaces it when the map engine changes.
//
// The engine swap (KVMapEngineHost): the settings screen records the swap and asks for it once
// its dismissal has finished; should that never come, a fallback timer runs it. The swap tears
// the visible screen down, makes the new engine's screen (makeMapScreenForEngine) with the
// handed-over values, the bookmark store and what the old screen still had waiting for the user
// (KVMapBaseViewController::PendingPrompts), embeds it, and starts the live feed again: through
// the new screen's appearance when the container is on screen, directly otherwise.
class KVContainerViewController : public platform::ViewController, public KVMapEngineHost
{
    Q_OBJECT
public:
    explicit KVContainerViewController(QObject *parent = nullptr);
    ~KVContainerViewController() override;

    // A plain grey view of the main screen's size that follows its superview.
    void loadView() override;

    // Tears the held screen down, then embeds `screen` (the container owns it from then on):
    // child controller, view sized to the container's bounds and resizing with it, view added,
    // stored as mapController. Null only tears down.
    void setVisibleMapController(KVMapBaseViewController *screen);
    // When a screen is held: its cleanup (observers, timers, queued work, location updates), its
    // view taken out of the view tree, the screen out of the child controllers and released;
    // mapController becomes null. Nothing happens when none is held.
    void teardownVisibleMapController();

    // The visible map screen, null between a teardown and the next embedding.
    KVMapBaseViewController *mapController() const { return m_mapController; }

    // Milliseconds after a swap request at which the swap runs if it has not been asked for.
    static constexpr int kSwapFallbackMs = 1500;

    std::optional<VisibleMap> visibleMap() const override;
    void requestMapEngineSwap(const Handover &handover) override;
    void performMapEngineSwap() override;
    bool hasPendingMapEngineSwap() const { return m_pendingSwap.has_value(); }

    // The held map screen appears and disappears with the container (a screen embedded while
    // the container is shown appears at once).
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;

private:
    QPointer<KVMapBaseViewController> m_mapController;
    std::optional<Handover> m_pendingSwap;
    QTimer m_swapFallback;
    bool m_appeared = false;
};
