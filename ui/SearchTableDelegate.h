#pragma once

#include <memory>

class QUILPlane;

// What the older search screen calls back on the map screen that opened it: an aircraft was
// chosen (optional; empty here).
class SearchTableDelegate
{
public:
    virtual ~SearchTableDelegate() = default;
    virtual void selectPlane(const std::shared_ptr<QUILPlane> &) {}
};
