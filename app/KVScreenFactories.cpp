#include "app/KVScreenFactories.h"

#include "core/model/QUILPlane.h"
#include "screens/alerts/AlertCreator.h"
#include "screens/alerts/AlertTableView.h"
#include "screens/web/WebViewController.h"
#include "ui/KVScreenRouter.h"

using Screen = KVScreenRouter::Screen;
using Request = KVScreenRouter::Request;

namespace {

// The screen with the asking screen's collaborators.
template <typename ScreenClass>
ScreenClass *withContext(ScreenClass *screen, const Request &request)
{
    if (request.context)
        screen->setContext(*request.context);
    return screen;
}

} // namespace

void registerScreenFactories(KVScreenRouter &router)
{
    router.setFactory(Screen::WebPage, [](const Request &request) -> platform::ViewController * {
        auto *page = new WebViewController;
        page->setUrlString(request.urlString);
        return page;
    });
    router.setFactory(Screen::Alerts, [](const Request &request) -> platform::ViewController * {
        return withContext(new AlertTableView, request);
    });
    // With an aircraft: an alert on one of its own identifiers; without: a free-text alert.
    router.setFactory(Screen::AlertCreator, [](const Request &request) -> platform::ViewController * {
        auto *creator = new AlertCreator;
        creator->setStaticType(request.plane != nullptr);
        if (request.plane) {
            creator->setReg(request.plane->planeReg());
            creator->setFlightnumber(request.plane->planeFlightNo());
            creator->setAdshex(request.plane->adsHex());
        }
        return withContext(creator, request);
    });
}
