#pragma once

#include "platform/foundation/Dispatch.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// One posted notification.
struct Notification
{
    QString name;
    QVariant object;       // the posting object or value; null when none
    QVariantMap userInfo;  // empty when none
};

// Handle of one registered observer (the object returned by addObserverForName:...). Copyable;
// a default-constructed token is invalid and removing it does nothing.
class ObserverToken
{
public:
    ObserverToken() = default;
    bool isValid() const { return id_ != 0; }
    quint64 id() const { return id_; }
    friend bool operator==(const ObserverToken &a, const ObserverToken &b) { return a.id_ == b.id_; }
    friend bool operator!=(const ObserverToken &a, const ObserverToken &b) { return a.id_ != b.id_; }

private:
    friend class NotificationCenter;
    explicit ObserverToken(quint64 id) : id_(id) {}
    quint64 id_ = 0;
};

// NSNotificationCenter with block observers.
//
// - post() delivers to every observer registered for the name at the moment of posting, in
//   registration order. An observer registered with a null queue runs synchronously on the
//   posting thread, inside post(); one registered with a queue (usually DispatchQueue::main())
//   gets an asynchronous task on that queue, and post() does not wait for it.
// - An observer removed before its queued delivery runs is never called; removing observers
//   (itself or others) from inside a handler is safe, and a removed observer is not called for
//   the rest of that delivery. An observer added during a delivery is not called for it.
// - A handler running on another thread at the moment of removal may still finish that call;
//   remove observers from the thread they are delivered on when that matters.
// - An empty name observes every notification.
// Thread-safe: any thread may post, add and remove.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});
    void post(const Notification &notification);

    // addObserverForName:object:queue:usingBlock: (without the object filter). `queue` null:
    // delivered on the posting thread. `owner` groups observers for removeAllObservers(owner).
    ObserverToken addObserver(const QString &name, DispatchQueuePtr queue, Handler handler,
                              const void *owner = nullptr);

    // Removes one observer; unknown or already removed tokens are ignored.
    void removeObserver(const ObserverToken &token);
    // Removes every observer registered with this owner (removeObserver: of an object).
    void removeAllObservers(const void *owner);
    // Removes every observer of this owner for this name (removeObserver:name:object:).
    void removeObservers(const void *owner, const QString &name);

    // Registered observers (all, or of one name).
    std::size_t observerCount() const;
    std::size_t observerCount(const QString &name) const;

private:
    struct Entry;
    mutable std::mutex mutex_;
    quint64 nextId_ = 1;
    std::vector<std::shared_ptr<Entry>> entries_; // registration order
};

} // namespace platform
