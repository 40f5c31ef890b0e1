#pragma once

// The polygon model lives with the other widget-free map objects in platform/geo; this name is
// kept so that code written against platform/map still compiles.
#include "platform/geo/MapPolygon.h"
