/*
 * Holds the process-wide main screen bounds and status bar orientation in one state object built
 * on first use. Every read and write takes its mutex, so a thread never sees a half-written value.
 */
#include "platform/ui/Screen.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

const QRectF kDefaultBounds(0, 0, 390, 844);

struct ScreenState
{
    QMutex mutex;
    QRectF bounds = kDefaultBounds;
    InterfaceOrientation orientation = InterfaceOrientation::Portrait;
};

ScreenState &state()
{
    static ScreenState s;
    return s;
}

} // namespace

QRectF Screen::mainBounds()
{
    QMutexLocker lock(&state().mutex);
    return state().bounds;
}

void Screen::setMainBounds(const QRectF &bounds)
{
    QMutexLocker lock(&state().mutex);
    // Only the size is kept; the origin is always reset to zero, so (10, 20, 400, 800) is stored
    // as (0, 0, 400, 800).
    state().bounds = QRectF(0, 0, bounds.width(), bounds.height());
}

InterfaceOrientation Screen::statusBarOrientation()
{
    QMutexLocker lock(&state().mutex);
    return state().orientation;
}

void Screen::setStatusBarOrientation(InterfaceOrientation orientation)
{
    QMutexLocker lock(&state().mutex);
    state().orientation = orientation;
}

// Takes the same lock, so a reset never interleaves with a set on another thread.
void Screen::reset()
{
    QMutexLocker lock(&state().mutex);
    state().bounds = kDefaultBounds;
    state().orientation = InterfaceOrientation::Portrait;
}

} // namespace platform
