/*
 * Builds the seasonal aircraft by QUILPlane's two creation paths: the single create() queues its
 * own main-queue setup, and the batched one adds a prepared step to a CreationBatch.
 */
#include "core/model/KVSantaPlane.h"

KVSantaPlane::KVSantaPlane(const FeedRow &row)
    : QUILPlane(row)
{
}

std::shared_ptr<KVSantaPlane> KVSantaPlane::create(const FeedRow &row)
{
    std::shared_ptr<KVSantaPlane> plane(new KVSantaPlane(row));
    finishCreation(plane);
    return plane;
}

std::shared_ptr<KVSantaPlane> KVSantaPlane::create(const FeedRow &row, CreationBatch &batch)
{
    std::shared_ptr<KVSantaPlane> plane(new KVSantaPlane(row));
    prepareCreation(plane, batch);
    return plane;
}
