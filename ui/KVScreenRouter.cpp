/*
 * Maps each Screen to a factory and opens the screens those factories make. Registration and
 * lookup share a mutex. open builds a screen through make, then either pushes it on the caller's
 * navigation stack or presents it modally, wrapped in a navigation controller when asked.
 */
#include "ui/KVScreenRouter.h"

#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

KVScreenRouter &KVScreenRouter::sharedInstance()
{
    // A function-local static is initialised once, even when several threads call this at the same
    // time.
    static KVScreenRouter *router = new KVScreenRouter(); // lives until the process ends
    return *router;
}

void KVScreenRouter::setFactory(Screen screen, Factory factory)
{
    std::lock_guard lock(m_mutex);
    // An empty factory unregisters the screen.
    if (factory)
        m_factories[screen] = std::move(factory);
    else
        m_factories.erase(screen);
}

bool KVScreenRouter::hasFactory(Screen screen) const
{
    std::lock_guard lock(m_mutex);
    return m_factories.count(screen) != 0;
}

void KVScreenRouter::clear()
{
    std::lock_guard lock(m_mutex);
    m_factories.clear();
}

platform::ViewController *KVScreenRouter::make(const Request &request) const
{
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_factories.find(request.screen);
        if (it != m_factories.end())
            factory = it->second;
    }
    // The factory was copied under the lock and runs after the lock is released, so a factory can
    // use the router without waiting on it.
    if (!factory) {
        platform::log(QStringLiteral("No %@ screen is registered"), QString::fromLatin1(screenName(request.screen)));
        return nullptr;
    }
    return factory(request);
}

bool KVScreenRouter::open(platform::ViewController *from, const Request &request, Presentation presentation)
{
    if (!from)
        return false;
    platform::ViewController *controller = make(request);
    if (!controller)
        return false;

    if (presentation == Presentation::Push) {
        if (platform::NavigationController *navigation = from->navigationController()) {
            navigation->pushViewController(controller, true);
            return true;
        }
        // Without a navigation controller to push onto, the screen is presented modally inside its
        // own.
        presentation = Presentation::ModalInNavigation;
    }

    platform::ViewController *shown = controller;
    if (presentation == Presentation::ModalInNavigation || presentation == Presentation::CrossDissolveInNavigation)
        shown = new platform::NavigationController(controller);
    // The screen was already built, so a refused one is deleted here when nothing has taken it as
    // a child.
    if (from->presentedViewController()) {
        // One modal screen at a time: a second one is not shown.
        if (!shown->parent())
            delete shown;
        return false;
    }
    if (presentation == Presentation::CrossDissolveInNavigation)
        shown->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    from->presentViewController(shown, true);
    return true;
}

const char *KVScreenRouter::screenName(Screen screen)
{
    switch (screen) {
    case Screen::Search: return "search";
    case Screen::OlderSearch: return "older search";
    case Screen::Settings: return "settings";
    case Screen::Bookmarks: return "bookmarks";
    case Screen::Filters: return "filters";
    case Screen::Alerts: return "alert list";
    case Screen::AlertCreator: return "alert creator";
    case Screen::WebPage: return "web page";
    case Screen::PlaneDetail: return "aircraft detail";
    case Screen::PlaneDetailV2: return "alternative aircraft detail";
    case Screen::AirportBoard: return "airport board";
    case Screen::ChartList: return "chart list";
    case Screen::Account: return "account";
    case Screen::PlaneList: return "plane list";
    case Screen::OlderHistory: return "older flight history";
    }
    // A value with no case above, such as a cast integer, gives "unknown".
    return "unknown";
}
