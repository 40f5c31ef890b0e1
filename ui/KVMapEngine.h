#pragma once

// The map engine of the visible map screen, as screens outside the map layer ask for it (the
// chart of the detail screen exists only on the platform map). Unknown when no map screen or
// engine adapter is there to answer.
enum class KVMapEngine { Unknown, AppleMap, GoogleMap };
