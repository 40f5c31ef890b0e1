#pragma once

#include "core/model/QUILPlane.h"

// The seasonal aircraft: made instead of a QUILPlane for feed rows of data type 99. It adds no
// members; the platform map gives it its own annotation view.
class KVSantaPlane : public QUILPlane
{
public:
    static std::shared_ptr<KVSantaPlane> create(const FeedRow &row);
    // Its creation step goes into `batch` (see QUILPlane::create(row, batch)).
    static std::shared_ptr<KVSantaPlane> create(const FeedRow &row, CreationBatch &batch);

protected:
    explicit KVSantaPlane(const FeedRow &row);
};
