/*
 * The navigation controller keeps a stack of screens as QPointers; entries whose controller has
 * been deleted read as null and are skipped by viewControllers() and topViewController(). Its view
 * loads lazily: before loadView() runs, a push only records the controller. loadView() then builds
 * the bar and the content area, installs the top screen and fills the bar. While the view is
 * loaded, pushes and pops swap the top screen's view inside the content area with appearance
 * callbacks on both screens and refresh the bar. The controller's own appearance callbacks are
 * passed on to the top screen.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

#include <QEvent>

namespace platform {


NavigationController::NavigationController(ViewController *rootViewController, QObject *parent)
    : ViewController(parent)
{
    // At construction the view is not loaded, so the root only joins the stack; its view is
    // installed once loadView() runs.
    if (rootViewController)
        pushViewController(rootViewController, false);
}

NavigationController::~NavigationController() = default;

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> list;
    for (const auto &vc : m_stack)
        if (vc)
            list << vc.data();
    return list;
}

ViewController *NavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

NavigationBar *NavigationController::navigationBar()
{
    // Asking for the view forces loadView(), so m_bar exists when it is returned.
    view();
    return m_bar;
}

void NavigationController::setNavigationBarHidden(bool hidden)
{
    m_barHidden = hidden;
    if (isViewLoaded())
        layoutContent();
}

void NavigationController::loadView()
{
    auto *root = new QWidget;
    root->resize(320, 460);
    m_bar = new NavigationBar(root);
    m_content = new QWidget(root);
    // The root's resize events reach eventFilter(), which lays out the bar and the content again.
    root->installEventFilter(this);
    connect(m_bar, &NavigationBar::backPressed, this, [this] { popViewController(true); });
    setView(root);
    layoutContent();
    if (ViewController *top = topViewController())
        install(top);
    updateBar();
}

bool NavigationController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutContent();
    return ViewController::eventFilter(watched, event);
}

void NavigationController::layoutContent()
{
    QWidget *root = view();
    // A hidden bar keeps its 44-high geometry, but the content then starts at y = 0 and takes the
    // whole height.
    const int barHeight = m_barHidden ? 0 : NavigationBar::kHeight;
    m_bar->setVisible(!m_barHidden);
    m_bar->setGeometry(0, 0, root->width(), NavigationBar::kHeight);
    m_content->setGeometry(0, barHeight, root->width(), std::max(0, root->height() - barHeight));
    if (ViewController *top = topViewController(); top && top->isViewLoaded())
        top->view()->setGeometry(m_content->rect());
}

void NavigationController::install(ViewController *controller)
{
    // Installing reparents the view into the content area, fills it, and raises the view above the
    // screen that was shown before.
    QWidget *v = controller->view();
    v->setParent(m_content);
    v->setGeometry(m_content->rect());
    v->show();
    v->raise();
}

void NavigationController::updateBar()
{
    if (!isViewLoaded())
        return;
    const QList<ViewController *> stack = viewControllers();
    ViewController *top = stack.isEmpty() ? nullptr : stack.last();
    QString backTitle;
    // The stack has at least two entries here, so top is not null. The back title comes from the
    // screen below: its back item's title, else its own title, else the localised "Back".
    if (stack.size() > 1 && !top->navigationItem()->hidesBackButton()) {
        ViewController *previous = stack.at(stack.size() - 2);
        if (BarButtonItem *back = previous->navigationItem()->backBarButtonItem())
            backTitle = back->title();
        else if (!previous->navigationItem()->title().isEmpty())
            backTitle = previous->navigationItem()->title();
        else
            backTitle = localized(QStringLiteral("Back"));
    }
    NavigationItem *item = top ? top->navigationItem() : nullptr;
    m_bar->display(backTitle, item ? item->title() : QString(), item ? item->titleView() : nullptr,
                item ? item->leftBarButtonItem() : nullptr, item ? item->rightBarButtonItem() : nullptr);
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    // A null controller, or one already on the stack, is ignored.
    if (!controller || m_stack.contains(QPointer<ViewController>(controller)))
        return;
    ViewController *previous = topViewController();
    addChildViewController(controller);
    m_stack << QPointer<ViewController>(controller);
    // Any change of the items on the stack shows at once.
    connect(controller->navigationItem(), &NavigationItem::changed, this, &NavigationController::updateBar,
            Qt::UniqueConnection);
    // Without a loaded view the push stops here; loadView() installs the top screen later.
    if (!isViewLoaded())
        return;
    // The new view is loaded before any appearance callbacks. The "will" calls come before the
    // swap and the bar update, and the "did" calls come after them.
    controller->view();
    if (previous)
        previous->viewWillDisappear(animated);
    controller->viewWillAppear(animated);
    install(controller);
    if (previous && previous->isViewLoaded())
        previous->view()->hide();
    updateBar();
    if (previous)
        previous->viewDidDisappear(animated);
    controller->viewDidAppear(animated);
}

ViewController *NavigationController::popViewController(bool animated)
{
    // Fewer than two live controllers means only the root, or nothing, is left, so nothing is
    // popped.
    const QList<ViewController *> stack = viewControllers();
    if (stack.size() < 2)
        return nullptr;
    ViewController *top = stack.last();
    ViewController *below = stack.at(stack.size() - 2);
    const bool loaded = isViewLoaded();
    if (loaded) {
        top->viewWillDisappear(animated);
        below->viewWillAppear(animated);
    }
    // The top screen leaves the stack before the screen below is installed, so topViewController()
    // and updateBar() already see the new top.
    m_stack.removeAll(QPointer<ViewController>(top));
    top->removeFromParentViewController();
    if (loaded) {
        install(below);
        if (top->isViewLoaded())
            top->view()->hide();
        updateBar();
        top->viewDidDisappear(animated);
        below->viewDidAppear(animated);
    }
    // Deletion waits for the event loop, so the returned pointer can still be used until then.
    top->deleteLater();
    return top;
}

void NavigationController::popToRootViewController(bool animated)
{
    // Each pop removes one controller, so the loop ends when only the root is left.
    while (viewControllers().size() > 1)
        popViewController(animated);
}

void NavigationController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (ViewController *top = topViewController())
        top->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (ViewController *top = topViewController())
        top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (ViewController *top = topViewController())
        top->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (ViewController *top = topViewController())
        top->viewDidDisappear(animated);
}

} // namespace platform
