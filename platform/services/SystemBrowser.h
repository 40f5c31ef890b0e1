#pragma once

#include <QUrl>

#include <functional>

namespace platform {

// Hands web addresses to the system (its default browser). Only http and https addresses with a
// host are handed on; anything else is refused. Tests replace the handler to see what would
// have been opened.
class SystemBrowser
{
public:
    // Answers whether the system took the address.
    using Handler = std::function<bool(const QUrl &)>;

    // The default opens the address with QDesktopServices; an empty handler restores it.
    static void setHandler(Handler handler);
    static bool open(const QUrl &url);

    // Whether an address may be loaded or handed on: http or https with a host.
    static bool isWebAddress(const QUrl &url);
};

} // namespace platform
