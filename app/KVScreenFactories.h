#pragma once

class KVScreenRouter;
class QString;
class QUILPlane;

// Registers, with the router, the maker of every screen kind this build has. Run once at
// start-up, before the first screen can ask for another.
void registerScreenFactories(KVScreenRouter &router);

// The flight number an alert on this aircraft watches: its callsign when the settings show
// callsigns (display type 2) or its flight number is too short to be one (two characters or
// fewer), else its flight number.
QString alertFlightNumber(const QUILPlane &plane, int displayType);
