#pragma once

#include <QPoint>

class QWidget;

namespace korvane::test {

// A left-button drag as the window system delivers it: a press at `from` (in the target's
// coordinates), `steps` moves along the way to `from + by`, each `msPerStep` later by the
// events' clocks, and the release there. Every event goes to `target` with its screen position
// fixed, so a target that moves under the pointer (a page of a pager) sees the pointer where
// the screen has it. No time passes in fact.
void mouseDrag(QWidget *target, QPoint from, QPoint by, int steps, int msPerStep);

} // namespace korvane::test
