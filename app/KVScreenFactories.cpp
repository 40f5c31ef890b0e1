#include "app/KVScreenFactories.h"

#include "screens/charts/kvChartView.h"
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
    router.setFactory(Screen::ChartList, [](const Request &request) -> platform::ViewController * {
        auto *list = new kvChartView;
        if (request.context)
            list->setContext(*request.context);
        return list;
    });
}
