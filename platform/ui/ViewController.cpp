/*
 * Implements screen controllers on QObject: a view built on first use, child controllers held
 * through QPointers, and modal presentation. Presenting links the two controllers through
 * m_presented and m_presenting and places the presented view over the presenter's window. It then
 * animates that view with the ViewSupport helpers. Dismissing runs the will-hooks at once, and the
 * did-hooks, unlinking and completion only when the animation ends or, without one, on the next
 * event-loop pass.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewSupport.h"

#include <QTimer>
#include <QWidget>

namespace platform {

namespace {
constexpr double kPresentationDuration = 0.3;
}

ViewController::ViewController(QObject *parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // Only a presented controller that this one adopted as its QObject parent is deleted here; one
    // with an owner of its own is left alone.
    if (m_presented && m_presented->parent() == this)
        delete m_presented.data();
    if (m_parent)
        m_parent->m_children.removeAll(QPointer<ViewController>(this));
    delete m_view.data();
}

QWidget *ViewController::view()
{
    // m_loading keeps a loadView that calls view() before setting a view from recursing; such a
    // call gets null.
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        // A loadView override that sets no view gets a plain widget, so viewDidLoad always has a
        // view.
        if (!m_view)
            setView(new QWidget);
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(QWidget *view)
{
    if (m_view == view)
        return;
    QWidget *old = m_view;
    m_view = view;
    // The old view is deleted on the next event-loop pass, not at once.
    if (old)
        old->deleteLater();
}

void ViewController::loadView()
{
    auto *plain = new QWidget;
    plain->resize(320, 460);
    setView(plain);
}

void ViewController::viewDidLoad() {}
void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}

void ViewController::setTitle(const QString &title)
{
    m_title = title;
    navigationItem()->setTitle(title);
}

NavigationItem *ViewController::navigationItem()
{
    if (!m_navigationItem) {
        m_navigationItem = new NavigationItem(this);
        // A title set before the item existed carries over to it.
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem;
}

QList<ViewController *> ViewController::childViewControllers() const
{
    QList<ViewController *> list;
    for (const auto &child : m_children)
        if (child)
            list << child.data();
    return list;
}

void ViewController::addChildViewController(ViewController *child)
{
    // Adding itself or a child it already has is ignored; a child of another controller leaves
    // that one first.
    if (!child || child == this || child->m_parent == this)
        return;
    child->removeFromParentViewController();
    child->m_parent = this;
    child->setParent(this);
    m_children << QPointer<ViewController>(child);
}

void ViewController::removeFromParentViewController()
{
    if (!m_parent)
        return;
    m_parent->m_children.removeAll(QPointer<ViewController>(this));
    // The QObject parent is cleared only while it is still the old controller, so an owner set
    // elsewhere stays.
    if (parent() == m_parent)
        setParent(nullptr);
    m_parent = nullptr;
}

NavigationController *ViewController::navigationController() const
{
    for (const ViewController *vc = this; vc; vc = vc->m_parent) {
        // Skipping this lets a navigation controller find the one that contains it rather than
        // itself.
        if (auto *nav = qobject_cast<NavigationController *>(const_cast<ViewController *>(vc)); nav && nav != this)
            return nav;
    }
    return nullptr;
}

ViewController *ViewController::presentingViewController() const
{
    // Walking up means a child of a presented controller also reports the presenter.
    for (const ViewController *vc = this; vc; vc = vc->m_parent)
        if (vc->m_presenting)
            return vc->m_presenting;
    return nullptr;
}

void ViewController::presentViewController(ViewController *controller, bool animated, std::function<void()> completion)
{
    // Only one presentation at a time: a second call is ignored and its completion never runs.
    if (!controller || m_presented)
        return;
    QWidget *host = view()->window();
    if (!controller->parent())
        controller->setParent(this);
    m_presented = controller;
    controller->m_presenting = this;

    QWidget *shown = controller->view();
    shown->setParent(host);
    const QRect target = host->rect();
    const bool dissolve = controller->m_transitionStyle == ModalTransitionStyle::CrossDissolve;
    // Cover vertical starts one host height down: in a 320 by 480 window the view starts at y 480
    // and slides to 0.
    shown->setGeometry(animated && !dissolve ? target.translated(0, target.height()) : target);
    // A view already at full alpha that is not dissolving gets no opacity effect.
    if (dissolve || alpha(shown) != 1)
        setAlpha(shown, animated && dissolve ? 0 : 1);
    setAutoresizingMask(shown, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    shown->raise();
    viewWillDisappear(animated);
    controller->viewWillAppear(animated);
    shown->show();

    QPointer<ViewController> self(this);
    QPointer<ViewController> presented(controller);
    auto finish = [self, presented, animated, completion = std::move(completion)](bool) {
        if (presented)
            presented->viewDidAppear(animated);
        if (self)
            self->viewDidDisappear(animated);
        if (completion)
            completion();
    };
    // Without animation the did-hooks and completion still wait for the next event-loop pass, so
    // they never run inside this call.
    if (animated && dissolve)
        animateAlpha(shown, 1, kPresentationDuration, finish);
    else if (animated)
        animateFrame(shown, target, kPresentationDuration, finish);
    else
        QTimer::singleShot(0, this, [finish] { finish(true); });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    ViewController *presenter = m_presented ? this : presentingViewController();
    if (!presenter || !presenter->m_presented) {
        // With nothing to dismiss, the completion still runs, on the next pass.
        if (completion)
            QTimer::singleShot(0, completion);
        return;
    }
    QPointer<ViewController> shown = presenter->m_presented;
    // A presentation made by the dismissed controller goes with it.
    if (shown->m_presented)
        shown->dismissViewController(false);

    QWidget *shownView = shown->view();
    shown->viewWillDisappear(animated);
    presenter->viewWillAppear(animated);
    QPointer<ViewController> presenterGuard(presenter);
    auto finish = [presenterGuard, shown, animated, completion = std::move(completion)](bool) {
        if (shown) {
            // isViewLoaded keeps view() from loading a fresh view for a controller whose view is
            // already gone.
            if (shown->isViewLoaded())
                shown->view()->hide();
            shown->viewDidDisappear(animated);
            shown->m_presenting = nullptr;
        }
        if (presenterGuard) {
            presenterGuard->m_presented = nullptr;
            presenterGuard->viewDidAppear(animated);
            // The presented controller is deleted only when the presenter owns it, as
            // presentViewController arranges for one that had no owner.
            if (shown && shown->parent() == presenterGuard)
                shown->deleteLater();
        }
        if (completion)
            completion();
    };
    // Cover vertical slides out by the parent's height; a view with no parent widget finishes
    // without animation.
    if (animated && shown->m_transitionStyle == ModalTransitionStyle::CrossDissolve)
        animateAlpha(shownView, 0, kPresentationDuration, finish);
    else if (animated && shownView->parentWidget())
        animateFrame(shownView, shownView->geometry().translated(0, shownView->parentWidget()->height()),
                     kPresentationDuration, finish);
    else
        QTimer::singleShot(0, presenter, [finish] { finish(true); });
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == InterfaceOrientation::Portrait;
}

bool ViewController::shouldAutorotate() const
{
    return true;
}

unsigned ViewController::supportedInterfaceOrientations() const
{
    return InterfaceOrientationMaskPortrait | InterfaceOrientationMaskLandscapeLeft
        | InterfaceOrientationMaskLandscapeRight;
}

void ViewController::willRotateToInterfaceOrientation(InterfaceOrientation, double) {}

} // namespace platform
