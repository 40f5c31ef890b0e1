#pragma once

#include "platform/services/BookmarkStore.h"

// What the bookmark screen calls back on the map screen that opened it: show this bookmark's
// place.
class FavoritesViewDelegate
{
public:
    virtual ~FavoritesViewDelegate() = default;
    virtual void zoomMap(const platform::BookmarkEvent &bookmark) = 0;
};
