/*
 * Builds track requests from an aircraft's hex code and mtime; a HistLine other than 1 gives none.
 */
#include "core/path/KVPathRequest.h"

#include "core/model/QUILPlane.h"

std::optional<KVPathRequest> KVPathRequest::forPlane(const QUILPlane &plane, int histLine, int moveShips)
{
    if (histLine != 1)
        return std::nullopt;
    KVPathRequest request;
    request.adsHex = plane.adsHex();
    // MoveShips 0 adds mtime as the position time.
    if (!moveShips)
        request.timestamp = plane.mtime();
    return request;
}

std::optional<KVPathRequest> KVPathRequest::refreshForPlane(const QUILPlane &plane, int histLine)
{
    if (histLine != 1)
        return std::nullopt;
    return KVPathRequest{plane.adsHex(), std::nullopt};
}
