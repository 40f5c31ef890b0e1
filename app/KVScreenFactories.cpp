#include "app/KVScreenFactories.h"

#include "screens/search/QUILSearchViewController.h"
#include "screens/web/WebViewController.h"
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
    router.setFactory(Screen::Search, [](const Request &request) -> platform::ViewController * {
        auto *search = new QUILSearchViewController;
        if (request.context)
            search->setContext(*request.context);
        search->setDelegate(request.delegate);
        search->setBoundsArray(request.bounds);
        return search;
    });
}
