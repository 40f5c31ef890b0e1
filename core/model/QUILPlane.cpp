/*
 * Holds one aircraft of the feed behind the annotation's lock: its last row, a drawn position
 * ("coordinate"), a computed position ("threaded"), title texts, title observers and marker state.
 * Rows come in through mergeRow(), updatePlane() or the per-field setters. Each of these raises a
 * row version that a batched creation step checks before it applies its prepared values. Creation
 * either queues one main-queue task per aircraft, or prepares positions and texts into a
 * CreationBatch that finishCreations() runs in a single task. Titles are rebuilt from the display
 * and measure settings, then passed to observers and, through main-queue tasks, to the second
 * engine's marker.
 */
#include "core/model/QUILPlane.h"

#include "core/clock/kvTimeManager.h"
#include "core/geodesy/LocationGeodesy.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Value.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Every aircraft that has called addUpdate() rebuilds its titles whenever this notification is
// posted.
const QString kDataUpdateNotification = QStringLiteral("com.quillmere.dataupdate");

// Dead reckoning.
constexpr double kTimeAdded = 5.0;                 // seconds added to every estimate
// One knot is 1852 m per hour, which is 1852 / 3600 m/s.
constexpr double kKnotsToMetresPerSecond = 0.514444444;
constexpr int kMinimumAltitude = 1000;             // ft
constexpr int kMinimumSpeed = 130;                 // kt
constexpr int kScheduledDataAltitude = 10000;      // ft, data type 1
constexpr int kScheduledDataType = 1;

constexpr double kFeetToMetres = 0.3048;

// Writes of feed values that do not come through the merge (see outsideRowWrites()).
std::atomic<quint64> g_outsideRowWrites{0};

// The lock guards only the pointer swap. Each caller keeps its own shared copy, so hooks replaced
// during a call stay alive until that call returns.
std::mutex g_hooksLock;
std::shared_ptr<const QUILPlane::MarkerImageHooks> g_hooks;

std::shared_ptr<const QUILPlane::MarkerImageHooks> markerImageHooks()
{
    std::lock_guard lock(g_hooksLock);
    return g_hooks;
}

} // namespace

// Each entry is shared between the list and any copy taken by notifyTitleObservers(). `active`
// lets a removal made after that copy stop a call that has not happened yet.
struct QUILPlane::TitleObserverEntry {
    quint64 id = 0;
    TitleObserver observer;
    std::atomic<bool> active{true};
};

void QUILPlane::setMarkerImageHooks(MarkerImageHooks hooks)
{
    // The hooks are built before the lock is taken, so moving them does not keep other threads
    // waiting.
    auto shared = std::make_shared<const MarkerImageHooks>(std::move(hooks));
    std::lock_guard lock(g_hooksLock);
    g_hooks = std::move(shared);
}

QUILPlane::QUILPlane(const FeedRow &row)
    : m_row(row)
{
    // An aircraft starts off the map, so marker updates and title pushes do nothing until it is
    // added.
    m_addedAsAnnotation = false;
}

QUILPlane::~QUILPlane()
{
    // Only an aircraft that was selected holds an observer; the others never touch the center
    // (which may already be gone when the store is torn down at exit).
    if (m_updateToken.isValid())
        platform::NotificationCenter::defaultCenter().removeObserver(m_updateToken);
}

std::shared_ptr<QUILPlane> QUILPlane::create(const FeedRow &row)
{
    // The constructor is protected, so make_shared cannot reach it. The object is still owned by a
    // shared_ptr before weak_from_this() is used.
    std::shared_ptr<QUILPlane> plane(new QUILPlane(row));
    finishCreation(plane);
    return plane;
}

void QUILPlane::finishCreation(const std::shared_ptr<QUILPlane> &plane)
{
    std::weak_ptr<QUILPlane> weak = plane;
    // The task holds a weak reference, so an aircraft dropped before the main queue runs is
    // skipped. Until the task runs, the positions and the map point are not yet taken from the
    // row.
    platform::DispatchQueue::main()->async([weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->m_lock);
            // Both positions and the map point start at the feed position. updateLocation() later
            // moves them.
            const platform::Coordinate position{self->m_row.lat, self->m_row.lon};
            self->m_coordinate = position;
            self->m_threadedCoordinate = position;
            self->m_mapPoint = platform::mapPointForCoordinate(position);
        }
        // Called after the lock is dropped, because updateTitles() locks again.
        self->updateTitles();
    });
}

QUILPlane::CreationBatch::CreationBatch()
{
    // The settings are read once per batch, so every step of one batch uses the same display and
    // measure types.
    const auto &settings = kvSettingsManager::sharedInstance();
    displayType = settings.DisplayType();
    measureType = settings.MeasureType();
}

std::shared_ptr<QUILPlane> QUILPlane::create(const FeedRow &row, CreationBatch &batch)
{
    std::shared_ptr<QUILPlane> plane(new QUILPlane(row));
    prepareCreation(plane, batch);
    return plane;
}

void QUILPlane::prepareCreation(const std::shared_ptr<QUILPlane> &plane, CreationBatch &batch)
{
    // The aircraft is not shared yet: its row can be read without the lock.
    CreationStep step;
    // A weak reference, so a queued step does not keep alive an aircraft that has since been
    // dropped.
    step.plane = plane;
    // The raw address serves only as the prefetch target in finishCreations(). Object access goes
    // through `plane`.
    step.address = plane.get();
    // The version at preparation time. runCreationStep() compares it to tell whether the row was
    // written in between.
    step.rowVersion = plane->m_rowVersion;
    step.position = {plane->m_row.lat, plane->m_row.lon};
    step.mapPoint = platform::mapPointForCoordinate(step.position);
    // The texts are built here, off the main queue, from the batch's settings.
    step.titles = makeTitles(plane->m_row, batch.displayType, batch.measureType);
    batch.steps.push_back(std::move(step));
}

void QUILPlane::finishCreations(CreationBatch batch)
{
    // An empty batch queues no task.
    if (batch.steps.empty())
        return;
    platform::DispatchQueue::main()->async([steps = std::move(batch.steps)]() mutable {
        // The aircraft were made a while ago and are cold: fetch the next ones' memory ahead.
        constexpr size_t kAhead = 6;
        const size_t n = steps.size();
        for (size_t i = 0; i < n; ++i) {
            // The last six steps prefetch nothing. With 10 steps, step 0 prefetches step 6 and
            // step 3 prefetches step 9.
            if (i + kAhead < n) {
                const char *next = reinterpret_cast<const char *>(steps[i + kAhead].address);
                // A write hint (second argument 1) for the whole object, in 64-byte strides.
                for (size_t offset = 0; offset < sizeof(QUILPlane); offset += 64)
                    __builtin_prefetch(next + offset, 1);
            }
            CreationStep &step = steps[i];
            // A dropped aircraft is skipped.
            if (const auto plane = step.plane.lock())
                plane->runCreationStep(step);
            // The weak reference is released inside the loop, while its control block is likely
            // still cached, rather than when the whole vector is destroyed.
            step.plane.reset(); // while its count is at hand
        }
    });
}

void QUILPlane::runCreationStep(CreationStep &step)
{
    bool current = false;
    bool notify = false;
    bool pushToMarker = false;
    QString newTitle, newSubtitle;
    {
        std::lock_guard lock(m_lock);
        // A mismatch means a merge or a setter ran after prepareCreation(), so the prepared
        // position and texts no longer match the row.
        current = m_rowVersion == step.rowVersion;
        if (!current) {
            // Written again since the step was prepared: as create()'s task, from the present
            // values (titles below).
            const platform::Coordinate position{m_row.lat, m_row.lon};
            m_coordinate = position;
            m_threadedCoordinate = position;
            m_mapPoint = platform::mapPointForCoordinate(position);
        } else {
            m_coordinate = step.position;
            m_threadedCoordinate = step.position;
            m_mapPoint = step.mapPoint;
            // updateTitles() with the prepared texts, moved in whole (the step is not used again).
            bool changed = false;
            if (step.titles.title && *step.titles.title != m_threadedTitle) {
                m_threadedTitle = std::move(*step.titles.title);
                changed = true;
            }
            // The subtitle needs no presence test, because makeTitles() always produces one. The
            // title is optional.
            if (step.titles.subtitle != m_threadedSubtitle) {
                m_threadedSubtitle = std::move(step.titles.subtitle);
                changed = true;
            }
            // The marker is sent the texts even when none changed, as applyTitles() does.
            pushToMarker = !m_gMapMarker.expired() && m_addedAsAnnotation;
            // Copies of the texts are taken only when some observer will receive them.
            notify = changed && m_titleObservers && !m_titleObservers->empty();
            if (notify) {
                newTitle = m_threadedTitle;
                newSubtitle = m_threadedSubtitle;
            }
        }
    }
    // Rebuilt after the lock is dropped, from the present row and the present settings rather than
    // those of the batch.
    if (!current) {
        updateTitles();
        return;
    }
    // Observers and the marker task run outside the lock, so an observer may call back into this
    // aircraft.
    if (notify)
        notifyTitleObservers(newTitle, newSubtitle);
    if (pushToMarker)
        pushTitlesToMarker();
}

quint64 QUILPlane::outsideRowWrites()
{
    // Paired with the release in noteOutsideRowWrite(). A reader that sees a higher count than
    // before knows some write outside the merge happened in between.
    return g_outsideRowWrites.load(std::memory_order_acquire);
}

void QUILPlane::noteOutsideRowWrite()
{
    g_outsideRowWrites.fetch_add(1, std::memory_order_acq_rel);
}

// --- feed merge -------------------------------------------------------------------------------

namespace {

// Equal texts of consecutive replies usually share their storage: compare that first.
bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Assigns only a text that is not already shared: a merge of an unchanged row touches no
// reference count.
bool assignText(QString &target, const QString &value)
{
    // Same storage, size and nullness means nothing is assigned, so no reference count moves.
    // Nullness is compared too, so a null text and an empty text are never taken as the same
    // storage.
    if (target.constData() == value.constData() && target.size() == value.size()
        && target.isNull() == value.isNull())
        return false;
    // Equal text held in other storage counts as no change. The target then shares the new
    // storage, so the next merge of the same reply text takes the fast path above.
    const bool changed = !sameText(target, value);
    target = value;
    return changed;
}

} // namespace

bool QUILPlane::writeFeedValuesLocked(const FeedRow &row)
{
    // Raised on every merge, even one that changes nothing, so any creation step prepared earlier
    // takes its slower branch.
    ++m_rowVersion;
    bool textsChanged = assignText(m_row.planeType, row.planeType);
    textsChanged |= assignText(m_row.planeRoute, row.planeRoute);
    // A change of registration alone is written but is not reported in the result.
    assignText(m_row.planeReg, row.planeReg);
    textsChanged |= assignText(m_row.planeFlightNo, row.planeFlightNo);
    m_row.lat = row.lat;
    m_row.lon = row.lon;
    m_row.altitude = row.altitude;
    m_row.heading = row.heading;
    m_row.speed = row.speed;
    // Numbers are copied without comparison, so only the text fields decide the result. adsHex and
    // timestamp keep their values.
    m_row.mtime = row.mtime;
    textsChanged |= assignText(m_row.squawk, row.squawk);
    m_row.dataType = row.dataType;
    textsChanged |= assignText(m_row.planeActualFlightNo, row.planeActualFlightNo);
    return textsChanged;
}

void QUILPlane::updateFromRow(const FeedRow &row)
{
    // The result of mergeRow() is dropped here.
    mergeRow(row);
}

bool QUILPlane::mergeRow(const FeedRow &row)
{
    std::lock_guard lock(m_lock);
    // coordinate() keeps the drawn position. Only the computed position and the map point follow
    // the feed at once.
    const bool textsChanged = writeFeedValuesLocked(row);
    m_threadedCoordinate = {m_row.lat, m_row.lon};
    m_mapPoint = platform::mapPointForCoordinate(m_threadedCoordinate);
    return textsChanged;
}

void QUILPlane::updateThreadedCoord()
{
    std::lock_guard lock(m_lock);
    m_threadedCoordinate = {m_row.lat, m_row.lon};
    m_mapPoint = platform::mapPointForCoordinate(m_threadedCoordinate);
}

void QUILPlane::updatePlane(const FeedRow &row)
{
    {
        std::lock_guard lock(m_lock);
        writeFeedValuesLocked(row);
        // Unlike mergeRow(), this also copies the display timestamp and counts the write as being
        // outside the merge.
        m_row.timestamp = row.timestamp;
        m_threadedCoordinate = {m_row.lat, m_row.lon};
        m_mapPoint = platform::mapPointForCoordinate(m_threadedCoordinate);
    }
    // Counted after the lock is released.
    noteOutsideRowWrite();
}

void QUILPlane::updateCoord()
{
    std::lock_guard lock(m_lock);
    // Here the map point follows the drawn position, whereas mergeRow() makes it follow the
    // computed one.
    m_coordinate = {m_row.lat, m_row.lon};
    m_mapPoint = platform::mapPointForCoordinate(m_coordinate);
}

// --- positions --------------------------------------------------------------------------------

platform::Coordinate QUILPlane::coordinate() const
{
    std::lock_guard lock(m_lock);
    return m_coordinate;
}

platform::Coordinate QUILPlane::threadedCoordinate() const
{
    std::lock_guard lock(m_lock);
    return m_threadedCoordinate;
}

void QUILPlane::setThreadedCoordinate(platform::Coordinate c)
{
    std::lock_guard lock(m_lock);
    m_threadedCoordinate = c;
}

void QUILPlane::updateLocation(platform::Coordinate location)
{
    bool hasMarker = false;
    {
        std::lock_guard lock(m_lock);
        // Nothing to do only when both positions stand there already: a merge since the last
        // move has put `threadedCoordinate` (and `mapPoint`) back at the feed position while
        // `coordinate` stayed where the aircraft is drawn.
        if (location == m_coordinate && location == m_threadedCoordinate)
            return;
        m_coordinate = location;
        m_threadedCoordinate = location;
        m_mapPoint = platform::mapPointForCoordinate(m_threadedCoordinate);
        // The marker task is queued after the lock is released. updateGMapMarker() locks again and
        // skips an aircraft that is not on the map.
        hasMarker = !m_gMapMarker.expired();
    }
    if (hasMarker)
        updateGMapMarker(false);
}

platform::Coordinate QUILPlane::estimateCoord() const
{
    // The time manager's value is passed as the offset that estimateCoordAt() subtracts from the
    // floored local time.
    return estimateCoordAt(kvTimeManager::localTime(), kvTimeManager::sharedInstance().getTime());
}

platform::Coordinate QUILPlane::estimateCoordAt(double localNow, double offset) const
{
    double lat, lon, altitude, heading, speed, mtime;
    int dataType;
    {
        std::lock_guard lock(m_lock);
        lat = m_row.lat;
        lon = m_row.lon;
        altitude = m_row.altitude;
        heading = m_row.heading;
        speed = m_row.speed;
        mtime = m_row.mtime;
        dataType = m_row.dataType;
    }

    // With local time 1000.7, offset 0 and mtime 990, elapsed is 1000 − 990 + 5 = 15 s. The result
    // is then held within ±kMaxEstimateSeconds.
    const double now = std::floor(localNow);
    const double elapsed = std::clamp(static_cast<double>(platform::integerValue(now - offset)) - mtime + kTimeAdded,
                                      -kMaxEstimateSeconds, kMaxEstimateSeconds);

    const int altitudeFeet = platform::intValue(altitude);
    double rate = 0.0;
    // The rate stays zero, so no distance is added, for a type 1 aircraft below 10000 ft and for
    // any aircraft below 1000 ft or 130 kt.
    if (!(dataType == kScheduledDataType && altitudeFeet < kScheduledDataAltitude)
        && altitudeFeet >= kMinimumAltitude && platform::intValue(speed) >= kMinimumSpeed)
        rate = speed * kKnotsToMetresPerSecond;

    const platform::Coordinate start{lat, lon};
    // At 400 kt the rate is about 205.8 m/s, so 15 s gives about 3087 m along the heading, which
    // is passed in radians.
    const platform::Coordinate result = LocationGeodesy::newLocationAtDistance(
        start, elapsed * rate, heading * LocationGeodesy::kDegreesToRadians);
    // A result the geodesy check rejects falls back to the row position.
    return LocationGeodesy::isValidCoordinate(result) ? result : start;
}

platform::Coordinate QUILPlane::actualCoord() const
{
    // Gives the computed position, not the drawn one.
    return threadedCoordinate();
}

double QUILPlane::planeAge() const
{
    // Seconds from the row's mtime to the local time now.
    return kvTimeManager::localTime() - mtime();
}

// --- texts ------------------------------------------------------------------------------------

QUILPlane::Titles QUILPlane::makeTitles(const FeedRow &row, int displayType, int measureType)
{
    Titles titles;
    // "%@ %@" of two texts is the two texts joined by one space.
    if (displayType == 2)
        titles.title = row.planeReg + QLatin1Char(' ') + row.planeFlightNo;
    else if (displayType == 0 || displayType == 1)
        titles.title = row.planeReg + QLatin1Char(' ')
            + (row.planeActualFlightNo.size() > 2 ? row.planeActualFlightNo : row.planeFlightNo);

    // Any nonzero measure type shows metres, so 35000 ft becomes 35000 × 0.3048 = "10668m".
    if (measureType != 0) {
        titles.subtitle = platform::format(QStringLiteral("%@ %.0fm %@°"), row.planeRoute,
                                           row.altitude * kFeetToMetres, row.heading);
    } else {
        // "%@ %@ft %@°": numbers in their plain text form.
        titles.subtitle = row.planeRoute + QLatin1Char(' ') + platform::numberText(row.altitude)
            + QLatin1String("ft ") + platform::numberText(row.heading) + QChar(0x00B0);
    }
    return titles;
}

void QUILPlane::updateTitles()
{
    // The settings are read outside the lock, and only the six fields the texts need are copied
    // under it. The lock is therefore not held while strings are built.
    const auto &settings = kvSettingsManager::sharedInstance();
    const int displayType = settings.DisplayType();
    const int measureType = settings.MeasureType();

    FeedRow values;
    {
        std::lock_guard lock(m_lock);
        values.planeReg = m_row.planeReg;
        values.planeFlightNo = m_row.planeFlightNo;
        values.planeActualFlightNo = m_row.planeActualFlightNo;
        values.planeRoute = m_row.planeRoute;
        values.altitude = m_row.altitude;
        values.heading = m_row.heading;
    }
    applyTitles(makeTitles(values, displayType, measureType));
}

void QUILPlane::applyTitles(const Titles &titles)
{
    bool changed = false;
    bool pushToMarker = false;
    QString newTitle, newSubtitle;
    {
        std::lock_guard lock(m_lock);
        // An absent title leaves the present one in place. The subtitle is always compared.
        if (titles.title && *titles.title != m_threadedTitle) {
            m_threadedTitle = *titles.title;
            changed = true;
        }
        if (titles.subtitle != m_threadedSubtitle) {
            m_threadedSubtitle = titles.subtitle;
            changed = true;
        }
        // As in runCreationStep(), the marker receives the texts even when none changed.
        pushToMarker = !m_gMapMarker.expired() && m_addedAsAnnotation;
        if (changed) {
            newTitle = m_threadedTitle;
            newSubtitle = m_threadedSubtitle;
        }
    }
    // Observers are called outside the lock, on the calling thread.
    if (changed)
        notifyTitleObservers(newTitle, newSubtitle);

    if (pushToMarker)
        pushTitlesToMarker();
}

void QUILPlane::pushTitlesToMarker()
{
    std::weak_ptr<QUILAnnotation> weak = weak_from_this();
    // Only the texts are sent. The icon and position are left to updateGMapMarker().
    platform::DispatchQueue::main()->async([weak] {
        // The cast holds because weak_from_this() of a QUILPlane refers to that QUILPlane.
        const auto self = std::static_pointer_cast<QUILPlane>(weak.lock());
        if (!self)
            return;
        const auto marker = self->gMapMarker().lock();
        if (!marker)
            return;
        marker->setTitle(self->threadedTitle());
        marker->setSnippet(self->threadedSubtitle());
    });
}

QString QUILPlane::title() const
{
    const QString text = threadedTitle();
    // Until a title has been built, the text is null and "Unknown" is shown.
    return text.isNull() ? platform::localized(QStringLiteral("Unknown")) : text;
}

QString QUILPlane::subtitle() const
{
    const QString text = threadedSubtitle();
    return text.isNull() ? platform::localized(QStringLiteral("Unknown")) : text;
}

QString QUILPlane::threadedTitle() const
{
    std::lock_guard lock(m_lock);
    return m_threadedTitle;
}

QString QUILPlane::threadedSubtitle() const
{
    std::lock_guard lock(m_lock);
    return m_threadedSubtitle;
}

quint64 QUILPlane::addTitleObserver(TitleObserver observer)
{
    // The entry is filled before the lock is taken. The id counter only grows, so ids are not
    // handed out twice for one aircraft.
    auto entry = std::make_shared<TitleObserverEntry>();
    entry->observer = std::move(observer);
    std::lock_guard lock(m_lock);
    entry->id = m_nextTitleObserverId++;
    // The list is created on first use, so an aircraft that is never observed carries no vector.
    if (!m_titleObservers)
        m_titleObservers = std::make_unique<std::vector<std::shared_ptr<TitleObserverEntry>>>();
    m_titleObservers->push_back(entry);
    return entry->id;
}

void QUILPlane::removeTitleObserver(quint64 id)
{
    std::lock_guard lock(m_lock);
    if (!m_titleObservers)
        return;
    auto &list = *m_titleObservers;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->active = false;
            list.erase(it);
            return;
        }
    }
}

void QUILPlane::notifyTitleObservers(const QString &title, const QString &subtitle)
{
    std::vector<std::shared_ptr<TitleObserverEntry>> observers;
    {
        std::lock_guard lock(m_lock);
        if (!m_titleObservers || m_titleObservers->empty())
            return;
        // The pointers are copied, so observers may add or remove observers, themselves included,
        // during the calls without touching the list being walked.
        observers = *m_titleObservers;
    }
    for (const auto &entry : observers) {
        if (entry->active)
            entry->observer(title, subtitle);
    }
}

void QUILPlane::addUpdate()
{
    // This early test saves a registration. The test under the lock below still settles a race
    // between two callers.
    if (isObservingUpdates())
        return;
    std::weak_ptr<QUILAnnotation> weak = weak_from_this();
    // Registered outside the lock. If another caller stored a token in the meantime, this one is
    // removed again, so at most one observer is kept.
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        kDataUpdateNotification, nullptr,
        [weak](const platform::Notification &) {
            // The weak reference does not keep the aircraft alive while it is registered. The
            // destructor removes the token.
            if (const auto self = std::static_pointer_cast<QUILPlane>(weak.lock()))
                self->updateTitles();
        },
        this);
    bool duplicate = false;
    {
        std::lock_guard lock(m_lock);
        if (m_updateToken.isValid())
            duplicate = true;
        else
            m_updateToken = token;
    }
    if (duplicate)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void QUILPlane::removeUpdate()
{
    platform::ObserverToken token;
    {
        std::lock_guard lock(m_lock);
        token = m_updateToken;
        // The token is cleared under the lock and removed outside it, so a second call finds
        // nothing to remove.
        m_updateToken = {};
    }
    if (token.isValid())
        platform::NotificationCenter::defaultCenter().removeObserver(token);
}

bool QUILPlane::isObservingUpdates() const
{
    std::lock_guard lock(m_lock);
    return m_updateToken.isValid();
}

// --- marker -----------------------------------------------------------------------------------

int QUILPlane::headingStep(double heading)
{
    // In doubles: the integer value times 10 does not fit an int near its ends.
    const double step = 10.0 * std::round(platform::intValue(heading) / 10.0);
    // A heading of 274 gives 270, 275 gives 280, and 358 gives 360. A negative heading such as −20
    // gives −20 before clamping, then 0.
    return static_cast<int>(std::clamp(step, 0.0, 360.0));
}

bool QUILPlane::needsRedraw()
{
    // Three values are expected, the third being the heading of the image. Any other shape never
    // asks for a redraw.
    const QVariantList image = getPlaneImageArray();
    if (image.size() != 3)
        return false;
    const int step = headingStep(platform::intValueOfVariant(image.at(2)));
    std::lock_guard lock(m_lock);
    // The rendered heading is updated as a side effect, so a second call for the same step answers
    // false.
    if (step == m_renderedHeading)
        return false;
    m_renderedHeading = step;
    return true;
}

void QUILPlane::updateGMapMarker(bool force)
{
    {
        std::lock_guard lock(m_lock);
        // Tested here before a task is queued, and again in the task through the marker handle.
        if (m_gMapMarker.expired() || !m_addedAsAnnotation)
            return;
    }
    std::weak_ptr<QUILAnnotation> weak = weak_from_this();
    platform::DispatchQueue::main()->async([weak, force] {
        const auto self = std::static_pointer_cast<QUILPlane>(weak.lock());
        if (!self)
            return;
        const auto marker = self->gMapMarker().lock();
        if (!marker)
            return;
        // needsRedraw() runs only when the update is not forced, so a forced update leaves
        // m_renderedHeading as it was.
        if (force || self->needsRedraw())
            marker->setIcon(self->annotationImage());
        // One snapshot, so the position and both texts come from the same moment. The marker shows
        // the computed position, not coordinate().
        const Snapshot now = self->snapshot();
        marker->setPosition(now.threadedCoordinate);
        marker->setTitle(now.threadedTitle);
        marker->setSnippet(now.threadedSubtitle);
    });
}

QVariantList QUILPlane::getPlaneImageArray() const
{
    const auto hooks = markerImageHooks();
    if (!hooks || !hooks->planeImageArray)
        return {};
    // Hooks are called outside the hooks lock with the aircraft itself, and any getter a hook uses
    // takes the aircraft's lock.
    return hooks->planeImageArray(*this);
}

QImage QUILPlane::annotationImage()
{
    const auto hooks = markerImageHooks();
    if (!hooks || !hooks->annotationImage)
        return {};
    return hooks->annotationImage(*this);
}

QString QUILPlane::description() const
{
    const Snapshot s = snapshot();
    const auto marker = gMapMarker().lock();
    // The marker is shown by its address in hexadecimal, or as "(null)" when it is gone.
    const QString markerText = marker
        ? QStringLiteral("<GMarker: 0x%1>").arg(reinterpret_cast<quintptr>(marker.get()), 0, 16)
        : QStringLiteral("(null)");
    return platform::format(
        QStringLiteral("adshex: %@\nplaneType: %@\nplaneRoute: %@\nplaneReg: %@\nplaneFlightNo: %@\n"
                       "planeActualFlightNo: %@\nsquawk: %@\nlat: %f\nlon: %f\naltitude: %f\n"
                       "heading: %f\nspeed: %f\nmtime: %d\ngMapMarker: %@"),
        {s.row.adsHex, s.row.planeType, s.row.planeRoute, s.row.planeReg, s.row.planeFlightNo,
         s.row.planeActualFlightNo, s.row.squawk, s.row.lat, s.row.lon, s.row.altitude,
         s.row.heading, s.row.speed, platform::intValue(s.row.mtime), markerText});
}

// --- accessors --------------------------------------------------------------------------------

QUILPlane::Snapshot QUILPlane::snapshot() const
{
    // All fields are copied under one lock, so together they form one state. The observers and the
    // update token are not included.
    std::lock_guard lock(m_lock);
    Snapshot s;
    s.row = m_row;
    s.coordinate = m_coordinate;
    s.threadedCoordinate = m_threadedCoordinate;
    s.mapPoint = m_mapPoint;
    s.threadedTitle = m_threadedTitle;
    s.threadedSubtitle = m_threadedSubtitle;
    s.searchCodeshare = m_searchCodeshare;
    s.renderedHeading = m_renderedHeading;
    s.addedAsAnnotation = m_addedAsAnnotation;
    return s;
}

FeedRow QUILPlane::row() const
{
    std::lock_guard lock(m_lock);
    return m_row;
}

// Each generated setter raises the row version, so a pending creation step takes its slower
// branch, and it counts as a write outside the merge. Each getter returns a copy made under the
// lock.
#define QUILPLANE_ROW_FIELD(Type, Param, getter, setter, field)                                    \
    Type QUILPlane::getter() const                                                                 \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        return m_row.field;                                                                        \
    }                                                                                              \
    void QUILPlane::setter(Param v)                                                                \
    {                                                                                              \
        {                                                                                          \
            std::lock_guard lock(m_lock);                                                          \
            m_row.field = v;                                                                       \
            ++m_rowVersion;                                                                        \
        }                                                                                          \
        noteOutsideRowWrite();                                                                     \
    }

QUILPLANE_ROW_FIELD(QString, const QString &, planeType, setPlaneType, planeType)
QUILPLANE_ROW_FIELD(QString, const QString &, planeRoute, setPlaneRoute, planeRoute)
QUILPLANE_ROW_FIELD(QString, const QString &, planeReg, setPlaneReg, planeReg)
QUILPLANE_ROW_FIELD(QString, const QString &, planeFlightNo, setPlaneFlightNo, planeFlightNo)
QUILPLANE_ROW_FIELD(QString, const QString &, squawk, setSquawk, squawk)
QUILPLANE_ROW_FIELD(QString, const QString &, planeActualFlightNo, setPlaneActualFlightNo, planeActualFlightNo)

QUILPLANE_ROW_FIELD(double, double, lat, setLat, lat)
QUILPLANE_ROW_FIELD(double, double, lon, setLon, lon)
QUILPLANE_ROW_FIELD(double, double, altitude, setAltitude, altitude)
QUILPLANE_ROW_FIELD(double, double, heading, setHeading, heading)
QUILPLANE_ROW_FIELD(double, double, speed, setSpeed, speed)
QUILPLANE_ROW_FIELD(double, double, mtime, setMtime, mtime)
QUILPLANE_ROW_FIELD(int, int, dataType, setDataType, dataType)

#undef QUILPLANE_ROW_FIELD

// The display text of the position time is no feed value: the detail screen writes it.
QString QUILPlane::timestamp() const
{
    std::lock_guard lock(m_lock);
    return m_row.timestamp;
}

// Unlike the feed setters, this changes neither the row version nor the outside-write count.
void QUILPlane::setTimestamp(const QString &v)
{
    std::lock_guard lock(m_lock);
    m_row.timestamp = v;
}

QString QUILPlane::adsHex() const
{
    std::lock_guard lock(m_lock);
    return m_row.adsHex;
}

QString QUILPlane::searchCodeshare() const
{
    std::lock_guard lock(m_lock);
    return m_searchCodeshare;
}

void QUILPlane::setSearchCodeshare(const QString &v)
{
    std::lock_guard lock(m_lock);
    m_searchCodeshare = v;
}

int QUILPlane::renderedHeading() const
{
    std::lock_guard lock(m_lock);
    return m_renderedHeading;
}

// Sets the step that needsRedraw() compares against, so a caller can force or prevent the next
// icon redraw.
void QUILPlane::setRenderedHeading(int v)
{
    std::lock_guard lock(m_lock);
    m_renderedHeading = v;
}
