#pragma once

#include "platform/ui/ViewController.h"
#include "ui/KVScreenContext.h"
#include "ui/KVScreenRouter.h"

// The base of the pushed and modal screens that are not map screens: below the root of its
// navigation stack it gives the screens pushed above it a "Back" item; closePress() dismisses
// its modal presentation; it turns to every orientation.
class KVBaseViewController : public platform::ViewController
{
    Q_OBJECT
public:
    explicit KVBaseViewController(QObject *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Sets up the navigation items; runs at load and at every appearance.
    virtual void setupNavigation();

    void backPress();
    void closePress();

    // The screen's view filled with the "fabric" pattern (a dark slate where it is missing).
    void setFabricBackground();

    // The collaborators of this screen: the shared instances unless replaced (before the view
    // loads) by the screen that made it or by a test.
    const KVScreenContext &context() const { return m_context; }
    void setContext(const KVScreenContext &context) { m_context = context; }

    // A request for another screen, from this one: this screen as its delegate, its context
    // handed on.
    virtual KVScreenRouter::Request requestFor(KVScreenRouter::Screen screen) const;
    // Opens the screen of the request through the context's router (see KVScreenRouter::open).
    bool openScreen(const KVScreenRouter::Request &request, KVScreenRouter::Presentation presentation);

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;

private:
    KVScreenContext m_context = KVScreenContext::shared();
};
