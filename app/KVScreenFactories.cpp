#include "app/KVScreenFactories.h"

#include "screens/board/QUILAirportViewController.h"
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
    router.setFactory(Screen::AirportBoard, [](const Request &request) -> platform::ViewController * {
        if (!request.airport)
            return nullptr;
        auto *board = new QUILAirportViewController(request.airport);
        if (request.context)
            board->setContext(*request.context);
        board->setDelegate(request.delegate);
        return board;
    });
}
