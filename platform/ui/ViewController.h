#pragma once

#include "platform/ui/UIGeometry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace platform {

class NavigationController;
class NavigationItem;

// How a presented controller comes in and goes away: sliding up from the bottom edge (cover
// vertical, the default) or fading in over the presenter (cross dissolve).
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

// A screen: a view loaded on first use (loadView, then viewDidLoad), the appearance hooks, a
// navigation item, child controllers and modal presentation. The controller owns its view.
class ViewController : public QObject
{
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    // The view, loaded on first call.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    // Replaces the view (the controller takes it; an earlier view is deleted).
    void setView(QWidget *view);

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    NavigationItem *navigationItem();

    // Containment. The parent owns its children.
    ViewController *parentViewController() const { return m_parent; }
    QList<ViewController *> childViewControllers() const;
    void addChildViewController(ViewController *child);
    // The controller leaves its parent; the caller owns it from then on.
    void removeFromParentViewController();

    // The nearest navigation controller among this controller and its ancestors.
    NavigationController *navigationController() const;

    // Modal presentation: the controller's view covers the presenting window (when animated, by
    // the presented controller's transition style); the completion runs once it is in place. A presented
    // controller without an owner is owned by its presenter and deleted when dismissed.
    void presentViewController(ViewController *controller, bool animated, std::function<void()> completion = {});
    // Dismisses the controller that this one presents or, when it presents none, the
    // presentation that this one (or an ancestor) is part of.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController *presentedViewController() const { return m_presented; }
    // The transition used when this controller is presented and dismissed with animation.
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_transitionStyle = style; }
    ViewController *presentingViewController() const;

    // Rotation.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    virtual bool shouldAutorotate() const;
    virtual unsigned supportedInterfaceOrientations() const;
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration);

    // The view life cycle; overrides call the base first.
    virtual void loadView();
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);

private:
    QPointer<QWidget> m_view;
    QString m_title;
    NavigationItem *m_navigationItem = nullptr;
    QPointer<ViewController> m_parent;
    QList<QPointer<ViewController>> m_children;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    bool m_loading = false;
    ModalTransitionStyle m_transitionStyle = ModalTransitionStyle::CoverVertical;
};

} // namespace platform
