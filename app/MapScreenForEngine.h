#pragma once

#include "ui/KVMapEngineHost.h"

#include <optional>

class KVMapBaseViewController;

// The map screen of an engine (0 the platform map, otherwise the second engine): the launch
// screen without a handover, the screen of an engine swap with one. Start-up and the engine swap
// both make their screen here.
KVMapBaseViewController *makeMapScreenForEngine(int engine,
                                                const std::optional<KVMapEngineHost::Handover> &handover = std::nullopt);
