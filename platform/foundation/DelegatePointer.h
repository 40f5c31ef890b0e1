#pragma once

#include <QObject>
#include <QPointer>

namespace platform {

// A non-owning pointer to a delegate interface. When the object behind the interface is also a
// QObject (a screen), its destruction is noticed and get() answers null from then on; any other
// delegate must outlive the holder or be cleared with reset(nullptr).
template <typename T> class DelegatePointer
{
public:
    DelegatePointer() = default;
    explicit DelegatePointer(T *delegate) { reset(delegate); }

    void reset(T *delegate)
    {
        m_delegate = delegate;
        QObject *object = delegate ? dynamic_cast<QObject *>(delegate) : nullptr;
        m_object = object;
        m_isObject = object != nullptr;
    }

    T *get() const
    {
        if (m_isObject && m_object.isNull())
            return nullptr;
        return m_delegate;
    }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_isObject = false;
};

} // namespace platform
