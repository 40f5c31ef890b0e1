#pragma once

namespace platform {

// Lets the widget-free layers read the screen's device pixel ratio: installs Qt Gui's primary
// screen as DeviceInfo's screen-ratio source. Call once after the application object exists.
void installGuiScreenRatio();

} // namespace platform
