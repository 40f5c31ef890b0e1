/*
 * Implements the shared marker handling. Each field is read and written under the object's lock.
 * The marker itself is touched only in main-queue tasks, which hold weak references to both the
 * object and the marker.
 */
#include "core/model/QUILAnnotation.h"

#include "platform/foundation/Dispatch.h"

QUILAnnotation::QUILAnnotation() = default;

QUILAnnotation::~QUILAnnotation() = default;

QImage QUILAnnotation::annotationImage()
{
    return {};
}

std::weak_ptr<platform::GMarker> QUILAnnotation::gMapMarker() const
{
    std::lock_guard lock(m_lock);
    return m_gMapMarker;
}

void QUILAnnotation::setGMapMarker(std::weak_ptr<platform::GMarker> marker)
{
    // Tested before the move empties `marker`. The update is sent after the lock is released,
    // because updateGMapMarker() takes the same non-recursive mutex.
    const bool live = !marker.expired();
    {
        std::lock_guard lock(m_lock);
        m_gMapMarker = std::move(marker);
    }
    if (live)
        updateGMapMarker(true);
}

bool QUILAnnotation::hasGMapMarker() const
{
    std::lock_guard lock(m_lock);
    return !m_gMapMarker.expired();
}

void QUILAnnotation::updateGMapMarker(bool /*force*/)
{
    std::weak_ptr<platform::GMarker> marker;
    {
        std::lock_guard lock(m_lock);
        // No task is queued for an object that is not on the map or whose marker is gone.
        if (m_gMapMarker.expired() || !m_addedAsAnnotation)
            return;
        marker = m_gMapMarker;
    }
    // Both references are weak, so a queued task keeps neither the object nor the marker alive.
    std::weak_ptr<QUILAnnotation> self = weak_from_this();
    platform::DispatchQueue::main()->async([self, marker] {
        const auto object = self.lock();
        const auto target = marker.lock();
        if (!object || !target)
            return;
        // The getters are virtual and run on the main queue, so a subclass's image, position and
        // texts are what the marker receives.
        target->setIcon(object->annotationImage());
        target->setPosition(object->coordinate());
        target->setTitle(object->title());
        target->setSnippet(object->subtitle());
    });
}

platform::MapPoint QUILAnnotation::mapPoint() const
{
    std::lock_guard lock(m_lock);
    return m_mapPoint;
}

void QUILAnnotation::setMapPoint(platform::MapPoint point)
{
    std::lock_guard lock(m_lock);
    m_mapPoint = point;
}

bool QUILAnnotation::addedAsAnnotation() const
{
    std::lock_guard lock(m_lock);
    return m_addedAsAnnotation;
}

void QUILAnnotation::setAddedAsAnnotation(bool added)
{
    std::lock_guard lock(m_lock);
    m_addedAsAnnotation = added;
}
