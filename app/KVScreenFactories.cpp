#include "app/KVScreenFactories.h"

#include "detail/KVPlaneDetailViewController.h"

#include "screens/web/WebViewController.h"
#include "ui/KVScreenContext.h"
#include "ui/KVScreenRouter.h"

using Screen = KVScreenRouter::Screen;
using Request = KVScreenRouter::Request;

void registerScreenFactories(KVScreenRouter &router)
{
    router.setFactory(Screen::WebPage, [](const Request &request) -> platform::ViewController * {
        auto *page = new WebViewController;
        page->setUrlString(request.urlString);
        return page;
    });
    router.setFactory(Screen::PlaneDetail, [](const Request &request) -> platform::ViewController * {
        if (!request.plane)
            return nullptr;
        auto *detail = new KVPlaneDetailViewController(request.plane);
        if (request.context)
            detail->setContext(*request.context);
        detail->setModalTransitionStyle(platform::ModalTransitionStyle::CoverVertical);
        return detail;
    });
}
