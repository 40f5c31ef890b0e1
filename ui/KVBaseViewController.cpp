/*
 * Implements the base screen's shared behaviour. It paints the fabric background, builds router
 * requests that carry this screen and its context, and opens them through the context's router.
 * setupNavigation runs both after load and before every appearance, so the back item tracks the
 * current stack. The orientation mask is built from the per-orientation check.
 */
#include "ui/KVBaseViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QWidget>

using namespace platform;

KVBaseViewController::KVBaseViewController(QObject *parent) : ViewController(parent) {}

void KVBaseViewController::setFabricBackground()
{
    QWidget *root = view();
    QPalette palette = root->palette();
    const Image fabric = Image::named(QStringLiteral("fabric.png"));
    // A missing fabric.png falls back to a solid colour, not an empty image brush.
    palette.setBrush(QPalette::Window, fabric.isNull() ? QBrush(QColor(93, 100, 116)) : QBrush(fabric.image()));
    root->setPalette(palette);
    // Without auto-fill the widget does not paint the palette's Window brush, so the pattern would
    // not show.
    root->setAutoFillBackground(true);
}

KVScreenRouter::Request KVBaseViewController::requestFor(KVScreenRouter::Screen screen) const
{
    KVScreenRouter::Request request;
    request.screen = screen;
    // The cast is needed because this method is const but the request's delegate is a non-const
    // pointer to this screen.
    request.delegate = const_cast<KVBaseViewController *>(this);
    // The request points at this screen's own context member, so it must not be used after the
    // screen is gone.
    request.context = &m_context;
    return request;
}

bool KVBaseViewController::openScreen(const KVScreenRouter::Request &request,
                                      KVScreenRouter::Presentation presentation)
{
    // With no router nothing can open the screen, so it logs the screen's name and reports false.
    if (!m_context.router) {
        log(QStringLiteral("No %@ screen is registered"), QString::fromLatin1(KVScreenRouter::screenName(request.screen)));
        return false;
    }
    return m_context.router->open(this, request, presentation);
}

void KVBaseViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setupNavigation();
}

void KVBaseViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    setupNavigation();
}

void KVBaseViewController::setupNavigation()
{
    NavigationController *navigation = navigationController();
    // Without a navigation controller, or when this screen is the stack's only one, no back item
    // is set.
    if (!navigation || navigation->viewControllers().size() <= 1)
        return;
    // A new item is made on each call and replaces the previous one; its action pops through
    // backPress.
    auto *back = new BarButtonItem(localized(QStringLiteral("Back")), BarButtonItem::Style::Bordered, this,
                                   [this] { backPress(); });
    navigationItem()->setBackBarButtonItem(back);
}

void KVBaseViewController::backPress()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewController(true);
}

void KVBaseViewController::closePress()
{
    dismissViewController(true);
}

bool KVBaseViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}

bool KVBaseViewController::shouldAutorotate() const
{
    return true;
}

unsigned KVBaseViewController::supportedInterfaceOrientations() const
{
    unsigned mask = 0;
    // Each orientation the check accepts adds its bit; the base check accepts all, giving all
    // four.
    if (shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft))
        mask |= InterfaceOrientationMaskLandscapeLeft;
    if (shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight))
        mask |= InterfaceOrientationMaskLandscapeRight;
    if (shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait))
        mask |= InterfaceOrientationMaskPortrait;
    if (shouldAutorotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown))
        mask |= InterfaceOrientationMaskPortraitUpsideDown;
    return mask;
}
