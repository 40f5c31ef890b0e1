#pragma once

namespace platform {

// The desktop's session bus, which the keychain, the screen-saver hold and Qt's accessibility
// bridge talk to. The first connection can take a long while where no bus runs yet for the
// display (D-Bus then starts one, a process of its own), and whoever asks first waits for it.
class SessionBus
{
public:
    // Opens the process's connection on a worker thread, so that the main thread finds it open
    // (or waits only for the rest) when the window first needs it. Returns at once; safe to call
    // more than once.
    static void connectInBackground();
};

} // namespace platform
