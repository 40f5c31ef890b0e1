#pragma once

#include "platform/geo/Geometry.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QUILAirport;
class QUILPlane;
struct KVScreenContext;

namespace platform {
class BookmarkStore;
class ViewController;
}

// Opens one screen from another without either knowing the other's class. Each screen's layer
// registers a factory for its kind at start-up; a screen asks the router for a kind with a
// request, and the router makes the screen and presents it from the asking screen. A kind whose
// factory is not registered is not opened (a log line says so).
class KVScreenRouter
{
public:
    enum class Screen {
        Search,          // the current search screen
        OlderSearch,     // the older search screen (settings store getSearchScreen())
        Settings,
        Bookmarks,       // given the bookmark store; the delegate answers zoomMap
        Filters,
        Alerts,          // the alert list
        AlertCreator,    // a new alert; given the map's visible bounds when there are any
        WebPage,         // given the address in `urlString`
        PlaneDetail,     // given the aircraft
        PlaneDetailV2,   // the alternative detail screen, given the aircraft
        AirportBoard,    // given the airport
        ChartList,
        Account,         // the account screens
        PlaneList,       // the plane list grid, given the bounds
        OlderHistory,    // the older flight history list, given the aircraft
    };

    // What a factory is given to make a screen.
    struct Request {
        Screen screen = Screen::Search;
        // The screen that asked: the delegate of the screen made (it answers the delegate
        // interfaces the made screen calls back through, when it implements them). Weak: a
        // closed screen is never called back.
        QPointer<platform::ViewController> delegate;
        // The collaborators handed on to the screen made (the asking screen's own).
        const KVScreenContext *context = nullptr;
        platform::BookmarkStore *managedObjectContext = nullptr;
        std::optional<platform::GeoBounds> bounds; // search screens, plane list, alert creator
        QString urlString;                         // web page
        bool isHelp = false;                       // web page: a help page (links open inside)
        // Settings: the map centre that the second engine's screen hands over when it opens the
        // settings (the platform map's screen leaves it empty).
        std::optional<platform::Coordinate> centerCoord;
        std::shared_ptr<QUILPlane> plane;          // detail screens
        std::shared_ptr<QUILAirport> airport;      // airport board
    };
    // Makes the screen (unowned; the presentation takes it) or answers null.
    using Factory = std::function<platform::ViewController *(const Request &)>;

    // How a made screen is shown.
    enum class Presentation {
        Modal,               // presented modally, sliding up
        ModalInNavigation,   // wrapped in a navigation controller, presented modally
        CrossDissolveInNavigation, // wrapped in a navigation controller, presented with a cross-dissolve
        Push,                // pushed onto the asking screen's navigation stack
    };

    static KVScreenRouter &sharedInstance();

    // Registers (or, with an empty factory, removes) the maker of a screen.
    void setFactory(Screen screen, Factory factory);
    bool hasFactory(Screen screen) const;
    void clear();

    // Makes the screen of the request, or null (logged) when no factory is registered for it.
    platform::ViewController *make(const Request &request) const;

    // Makes the screen of the request and shows it from `from`. Answers whether a screen was
    // shown: not when no factory is registered, the factory answered null, or `from` already
    // presents a modal screen (one at a time: the new one is dropped).
    bool open(platform::ViewController *from, const Request &request, Presentation presentation);

    // The name of a screen kind in log lines ("alert list").
    static const char *screenName(Screen screen);

private:
    mutable std::mutex m_mutex;
    std::map<Screen, Factory> m_factories;
};
