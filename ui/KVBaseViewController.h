#pragma once

#include "platform/ui/ViewController.h"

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

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;
};
