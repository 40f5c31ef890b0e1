#pragma once

#include "platform/geo/GMarker.h"
#include "platform/geo/Geometry.h"
#include "platform/geo/MapAnnotation.h"

#include <QImage>
#include <QString>

#include <memory>
#include <mutex>

// Base of every object placed on either map engine (aircraft and airports): a map annotation
// (coordinate, title, subtitle) that also carries a weak handle to its marker on the second
// engine and keeps that marker up to date.
//
// Objects are always owned by std::shared_ptr (made by the subclasses' create()). Marker
// changes happen on the main queue only; updateGMapMarker() may be called from any thread
// because it only queues that task. A queued task whose object or marker is gone by the time
// it runs does nothing.
class QUILAnnotation : public platform::MapAnnotation,
                       public std::enable_shared_from_this<QUILAnnotation>
{
public:
    virtual ~QUILAnnotation();
    QUILAnnotation(const QUILAnnotation &) = delete;
    QUILAnnotation &operator=(const QUILAnnotation &) = delete;

    // The annotation interface, shown by the platform map view.
    platform::Coordinate coordinate() const override = 0;
    QString title() const override = 0;
    QString subtitle() const override = 0;

    // The marker icon for the second engine; null in the base.
    virtual QImage annotationImage();

    // The marker handle. Setting a live marker sends updateGMapMarker(true) at once.
    std::weak_ptr<platform::GMarker> gMapMarker() const;
    void setGMapMarker(std::weak_ptr<platform::GMarker> marker);
    // True when a marker handle is set and its marker still exists.
    bool hasGMapMarker() const;

    // When a marker exists and the object is on the map: one main-queue task copies the icon,
    // the position, the title and the subtitle to the marker. The base ignores `force`.
    virtual void updateGMapMarker(bool force);

    platform::MapPoint mapPoint() const;
    void setMapPoint(platform::MapPoint point);
    bool addedAsAnnotation() const;
    void setAddedAsAnnotation(bool added);

protected:
    QUILAnnotation();

    // One small lock per object guards every field that more than one thread touches (the
    // base's and the subclass's).
    mutable std::mutex m_lock;
    platform::MapPoint m_mapPoint;
    bool m_addedAsAnnotation = false;
    std::weak_ptr<platform::GMarker> m_gMapMarker;
};
