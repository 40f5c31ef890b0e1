/*
 * Fills the router with one factory lambda per screen kind, each turning a Request into a new view
 * controller or into null. Most factories build their screen and pass it through withContext,
 * which copies the asking screen's context only when the request carries one, then copy the
 * request fields that screen needs, such as the delegate, the bounds, an airport or an aircraft.
 * The factories for AirportBoard, PlaneDetailV2, OlderHistory and PlaneDetail return null when the
 * request lacks the airport or aircraft they need.
 */
#include "app/KVScreenFactories.h"

#include "app/AppDelegate.h"
#include "app/KVContainerViewController.h"
#include "core/detail/KVPlaneAlertRequest.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/KVPlaneDetailViewController.h"
#include "detail/archive/ArchiveRootViewController.h"
#include "detail/v2/planeDetailViewControllerV2.h"
#include "screens/account/kvAuthMenuView.h"
#include "screens/alerts/AlertCreator.h"
#include "screens/alerts/AlertTableView.h"
#include "screens/board/QUILAirportViewController.h"
#include "screens/bookmarks/favouritesViewController.h"
#include "screens/charts/kvChartView.h"
#include "screens/filters/filterViewController.h"
#include "screens/grid/QUILGridViewController.h"
#include "screens/oldsearch/searchTableView.h"
#include "screens/search/QUILSearchViewController.h"
#include "screens/settings/KVSettingsViewController.h"
#include "screens/web/WebViewController.h"
#include "ui/KVScreenContext.h"
#include "ui/KVScreenRouter.h"

using Screen = KVScreenRouter::Screen;
using Request = KVScreenRouter::Request;

namespace {

// The screen with the asking screen's collaborators.
template <typename ScreenClass>
ScreenClass *withContext(ScreenClass *screen, const Request &request)
{
    // With no context in the request, the screen keeps the context it was constructed with.
    if (request.context)
        screen->setContext(*request.context);
    return screen;
}

} // namespace

void registerScreenFactories(KVScreenRouter &router)
{
    // The web page takes no context from the request; only its address and help flag are copied.
    router.setFactory(Screen::WebPage, [](const Request &request) -> platform::ViewController * {
        auto *page = new WebViewController;
        page->setUrlString(request.urlString);
        page->setIsHelp(request.isHelp);
        return page;
    });
    // The engine switch goes through the root container of the running application.
    router.setFactory(Screen::Settings, [](const Request &request) -> platform::ViewController * {
        auto *settings = withContext(new KVSettingsViewController, request);
        // Without an application delegate, no engine host is set on the settings screen.
        if (AppDelegate *app = AppDelegate::sharedDelegate())
            settings->setEngineHost(app->viewController());
        // The centre coordinate is set only when the request carries one.
        if (request.centerCoord)
            settings->setCenterCoord(*request.centerCoord);
        return settings;
    });
    router.setFactory(Screen::Bookmarks, [](const Request &request) -> platform::ViewController * {
        auto *bookmarks = withContext(new favouritesViewController, request);
        bookmarks->setManagedObjectContext(request.managedObjectContext);
        // The dynamic_cast gives null when the request's delegate is not a FavoritesViewDelegate,
        // and null is then set as the delegate.
        bookmarks->setDelegate(dynamic_cast<FavoritesViewDelegate *>(request.delegate.data()));
        return bookmarks;
    });
    router.setFactory(Screen::Filters, [](const Request &request) -> platform::ViewController * {
        return withContext(new filterViewController, request);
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
            // The flight number is read from the aircraft's row under the current display setting;
            // when KVPlaneAlertRequest gives no value, an empty string is set.
            creator->setFlightnumber(KVPlaneAlertRequest::valueFor(KVPlaneAlertRequest::Identifier::Flight,
                                                                   request.plane->row(),
                                                                   kvSettingsManager::sharedInstance().DisplayType())
                                         .value_or(QString()));
            creator->setAdshex(request.plane->adsHex());
        }
        // The context is applied after the identifiers rather than right after construction, as
        // the other factories do.
        return withContext(creator, request);
    });
    router.setFactory(Screen::ChartList, [](const Request &request) -> platform::ViewController * {
        return withContext(new kvChartView, request);
    });
    router.setFactory(Screen::Search, [](const Request &request) -> platform::ViewController * {
        // Search, OlderSearch and PlaneList take the request's delegate and bounds as they are.
        auto *search = withContext(new QUILSearchViewController, request);
        search->setDelegate(request.delegate);
        search->setBoundsArray(request.bounds);
        return search;
    });
    router.setFactory(Screen::OlderSearch, [](const Request &request) -> platform::ViewController * {
        auto *search = withContext(new searchTableView, request);
        search->setDelegate(request.delegate);
        search->setBoundsArray(request.bounds);
        return search;
    });
    router.setFactory(Screen::PlaneList, [](const Request &request) -> platform::ViewController * {
        auto *grid = withContext(new QUILGridViewController, request);
        grid->setDelegate(request.delegate);
        grid->setBoundsArray(request.bounds);
        return grid;
    });
    router.setFactory(Screen::AirportBoard, [](const Request &request) -> platform::ViewController * {
        // The board's constructor needs the airport, so a request without one makes no screen.
        if (!request.airport)
            return nullptr;
        auto *board = withContext(new QUILAirportViewController(request.airport), request);
        board->setDelegate(request.delegate);
        return board;
    });
    router.setFactory(Screen::PlaneDetailV2, [](const Request &request) -> platform::ViewController * {
        if (!request.plane)
            return nullptr;
        auto *detail = new planeDetailViewControllerV2;
        // The context is set directly here, with the same effect withContext would have.
        if (request.context)
            detail->setContext(*request.context);
        detail->setDetailPlane(request.plane);
        return detail;
    });
    // The account menu, without handlers (the settings screen's account row).
    router.setFactory(Screen::Account, [](const Request &request) -> platform::ViewController * {
        return withContext(new kvAuthMenuView({}, {}), request);
    });
    // The aircraft's earlier flights, by its hex code, titled with its registration.
    router.setFactory(Screen::OlderHistory, [](const Request &request) -> platform::ViewController * {
        if (!request.plane)
            return nullptr;
        // No context from the request is applied to this list.
        auto *list = new ArchiveRootViewController;
        list->setAdshex(request.plane->adsHex());
        list->setReg(request.plane->planeReg());
        return list;
    });
    router.setFactory(Screen::PlaneDetail, [](const Request &request) -> platform::ViewController * {
        if (!request.plane)
            return nullptr;
        auto *detail = withContext(new KVPlaneDetailViewController(request.plane), request);
        // The detail screen's chart asks which engine the visible map uses.
        KVScreenContext context = detail->context();
        // The context is read back from the screen, changed and set again, so the fields that came
        // with the request's context stay and only mapEngine is replaced.
        context.mapEngine = &AppDelegate::visibleMapEngine;
        detail->setContext(context);
        // Only the detail screen is given a modal transition style here.
        detail->setModalTransitionStyle(platform::ModalTransitionStyle::CoverVertical);
        return detail;
    });
}
