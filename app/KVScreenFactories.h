#pragma once

class KVScreenRouter;

// Registers, with the router, the maker of every screen kind this build has. Run once at
// start-up, before the first screen can ask for another.
void registerScreenFactories(KVScreenRouter &router);

