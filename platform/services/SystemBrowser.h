#pragma once

#include <QUrl>

#include <functional>

class QObject;

namespace platform {

// Hands web addresses to the system (its default browser). Only http and https addresses with a
// host are handed on; anything else is refused. Tests replace the handler to see what would
// have been opened.
//
// On Linux and the other freedesktop systems the address goes to xdg-open, run directly (never
// through a shell) with the address as its only argument, so that its answer is known: an
// xdg-open that ends with a non-zero status ("no method available") did not open the address,
// one that is still running after a short while has handed it to a browser (a generic desktop
// keeps it running as long as the browser). The process lives on its own, not with the screen
// that asked. Where xdg-open cannot be started, and on other systems, QDesktopServices opens it.
class SystemBrowser
{
public:
    // Answers whether the system took the address.
    using Handler = std::function<bool(const QUrl &)>;
    // Called once with whether the address was opened.
    using Completion = std::function<void(bool opened)>;

    // The default is the system's opener described above; an empty handler restores it.
    static void setHandler(Handler handler);

    // Hands the address on and answers at once whether it was handed on; a failure found later
    // only reaches the log. For callers that have no way to show one.
    static bool open(const QUrl &url);
    // Hands the address on and calls `done` on the main thread once it is known whether it was
    // opened, unless `context` is given and has been destroyed by then. With a handler set, or
    // for an address that is refused, `done` runs before this returns.
    static void open(const QUrl &url, QObject *context, Completion done);

    // How long an opener that is still running counts as having opened the address.
    static constexpr int kStillRunningMeansOpenedMs = 3000;

    // Whether an address may be loaded or handed on: http or https with a host.
    static bool isWebAddress(const QUrl &url);
};

} // namespace platform
