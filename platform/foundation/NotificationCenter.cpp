/*
 * Keeps observers as shared entries in registration order under one mutex. post() copies the
 * matching entries under the lock, then calls or queues each handler after releasing it, so
 * handlers may add or remove observers without deadlocking. Each entry's atomic alive flag is
 * cleared on removal and in the destructor. It is checked before a direct call and again inside a
 * queued task, which holds its own reference to the entry. Ids come from a counter starting at 1,
 * so a token with id 0 never matches an entry.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace platform {

struct NotificationCenter::Entry
{
    quint64 id = 0;
    QString name;
    DispatchQueuePtr queue;
    Handler handler;
    const void *owner = nullptr;
    // Read without the mutex during delivery and cleared under it on removal.
    std::atomic_bool alive{true};
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Lives for the process: deliveries may still be queued when static objects are destroyed.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter()
{
    std::lock_guard lock(mutex_);
    // Queued tasks still hold their entries, so marking them dead makes those tasks skip their
    // handlers.
    for (const auto &e : entries_)
        e->alive = false;
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification &notification)
{
    // A snapshot taken under the lock: observers added after this point are not in it and so are
    // not called for this post.
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto &e : entries_)
            if (e->name.isEmpty() || e->name == notification.name)
                targets.push_back(e);
    }
    for (const auto &e : targets) {
        if (!e->alive.load())
            continue; // removed by an earlier handler of this delivery
        if (!e->queue) {
            e->handler(notification);
        } else {
            // The task captures the entry and the notification by value, so both outlive this call
            // and the entry's removal.
            e->queue->async([e, notification] {
                if (e->alive.load())
                    e->handler(notification);
            });
        }
    }
}

ObserverToken NotificationCenter::addObserver(const QString &name, DispatchQueuePtr queue,
                                              Handler handler, const void *owner)
{
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->queue = std::move(queue);
    entry->handler = std::move(handler);
    entry->owner = owner;
    // A null handler becomes a no-op, so delivery never has to check for one.
    if (!entry->handler)
        entry->handler = [](const Notification &) {};
    std::lock_guard lock(mutex_);
    entry->id = nextId_++;
    entries_.push_back(entry);
    return ObserverToken(entry->id);
}

void NotificationCenter::removeObserver(const ObserverToken &token)
{
    if (!token.isValid())
        return;
    // Declared before the lock guard, so it is destroyed after the unlock. The last reference to
    // the entry, and its handler's captures, may be released there without holding mutex_.
    std::shared_ptr<Entry> removed; // released outside the lock
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const std::shared_ptr<Entry> &e) { return e->id == token.id(); });
    if (it == entries_.end())
        return;
    (*it)->alive = false;
    removed = *it;
    entries_.erase(it);
}

void NotificationCenter::removeAllObservers(const void *owner)
{
    // A null owner is ignored. Observers added without an owner store null, so a null owner here
    // would otherwise remove all of them.
    if (!owner)
        return;
    std::vector<std::shared_ptr<Entry>> removed;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->owner == owner) {
            (*it)->alive = false;
            removed.push_back(*it);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void NotificationCenter::removeObservers(const void *owner, const QString &name)
{
    if (!owner)
        return;
    std::vector<std::shared_ptr<Entry>> removed;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        // The name must match exactly; an empty name removes only this owner's observers of every
        // notification.
        if ((*it)->owner == owner && (*it)->name == name) {
            (*it)->alive = false;
            removed.push_back(*it);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t NotificationCenter::observerCount(const QString &name) const
{
    std::lock_guard lock(mutex_);
    // Counts exact name matches; observers with an empty name count only when the empty name is
    // asked for.
    return std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                     [&](const std::shared_ptr<Entry> &e) { return e->name == name; }));
}

} // namespace platform
