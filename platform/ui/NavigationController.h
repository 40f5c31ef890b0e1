#pragma once

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform {

class NavigationBar;

// A stack of screens under a navigation bar. The bar shows the top screen's title (or title
// view) and bar items; below the root it shows a back button titled by the previous screen's
// back item (its title otherwise, "Back" when it has none), which pops the top screen.
class NavigationController : public ViewController
{
    Q_OBJECT
public:
    explicit NavigationController(ViewController *rootViewController = nullptr, QObject *parent = nullptr);
    ~NavigationController() override;

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;

    // The controller joins the stack (the navigation controller owns it) and its view is shown.
    void pushViewController(ViewController *controller, bool animated);
    // Removes the top controller (never the root); it is deleted once the event loop runs.
    // Returns it, or nullptr when only the root is left.
    ViewController *popViewController(bool animated);
    void popToRootViewController(bool animated);

    NavigationBar *navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void install(ViewController *controller);
    void updateBar();
    void layoutContent();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QList<QPointer<ViewController>> m_stack;
    QPointer<NavigationBar> m_bar;
    QPointer<QWidget> m_content;
    bool m_barHidden = false;
};

} // namespace platform
