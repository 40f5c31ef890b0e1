#pragma once

#include "map/KVMapBaseViewController.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

// The root view controller of the window: holds the one visible map screen as a child and
// replaces it when the map engine changes.
class KVContainerViewController : public platform::ViewController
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
    bool m_appeared = false;
};
