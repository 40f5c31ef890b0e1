#pragma once

#include "core/feed/FeedRow.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

// The "planes" of one live-feed reply, parsed and validated: one row per hex code, in the order
// of the reply (a hex code given twice keeps its first place and its last row). Immutable once
// built; shared between the thread that parsed it, the main thread and the merge.
struct FeedReply {
    std::vector<FeedRow> rows;
    int skippedRows = 0; // rows dropped because they did not fit

    // Links to the reply read before this one, when the reader was given it: that reply's
    // serial, and for each row the index of the same hex code's row there (-1: none; no links
    // at all when empty). The aircraft store uses them to find a row's aircraft without a
    // lookup by hex code; they are hints that the store checks, never trusted blindly.
    quint64 serial = 0; // unique per reply read; 0: not numbered
    quint64 previousSerial = 0;
    std::vector<qint32> previousIndex;

    FeedReply() = default;
    FeedReply(const FeedReply &) = delete;
    FeedReply &operator=(const FeedReply &) = delete;

    // A fresh serial for a reply.
    static quint64 nextSerial()
    {
        static std::atomic<quint64> counter{0};
        return ++counter;
    }

    bool isEmpty() const { return rows.empty(); }
    qsizetype count() const { return qsizetype(rows.size()); }
    bool contains(const QString &adsHex) const { return indexByHex().contains(adsHex); }
    const FeedRow *row(const QString &adsHex) const
    {
        const QHash<QString, qsizetype> &index = indexByHex();
        const auto it = index.constFind(adsHex);
        return it == index.cend() ? nullptr : &rows[size_t(*it)];
    }

    // The row of a hex code given as UTF-8 bytes, without making a QString for it.
    const FeedRow *rowForUtf8(std::string_view adsHex) const
    {
        uint64_t key = 0;
        if (packHex(adsHex, key)) {
            const PackedIndex &index = packedIndex();
            const qint32 found = index.find(key);
            return found < 0 ? nullptr : &rows[size_t(found)];
        }
        return row(QString::fromUtf8(adsHex.data(), qsizetype(adsHex.size())));
    }

    // Hex code -> index into rows. Made on first use (most replies are only merged, which
    // needs no index), or handed over by the reader when it made one anyway.
    const QHash<QString, qsizetype> &indexByHex() const
    {
        if (!m_indexReady.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_indexLock);
            if (!m_indexReady.load(std::memory_order_relaxed)) {
                m_index.reserve(qsizetype(rows.size()));
                for (size_t i = 0; i < rows.size(); ++i)
                    m_index.insert(rows[i].adsHex, qsizetype(i));
                m_indexReady.store(true, std::memory_order_release);
            }
        }
        return m_index;
    }
    // While the reply is being built (before it is shared): an index that matches `rows`.
    void setIndexByHex(QHash<QString, qsizetype> index)
    {
        m_index = std::move(index);
        m_indexReady.store(true, std::memory_order_release);
    }

private:
    // Hex codes of up to 7 ASCII characters (all real ones) packed into one integer: the bytes,
    // and the length in the top byte. False for any other text.
    static bool packHex(std::string_view text, uint64_t &key)
    {
        if (text.size() > 7)
            return false;
        uint64_t packed = uint64_t(text.size()) << 56;
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80)
                return false;
            packed |= uint64_t(c) << (8 * i);
        }
        key = packed;
        return true;
    }
    static bool packHex(const QString &text, uint64_t &key)
    {
        if (text.size() > 7)
            return false;
        uint64_t packed = uint64_t(text.size()) << 56;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c >= 0x80)
                return false;
            packed |= uint64_t(c) << (8 * i);
        }
        key = packed;
        return true;
    }

    // Open addressing over the packed hex codes (linear probing, at most half full).
    struct PackedIndex {
        std::vector<uint64_t> keys; // 0: empty (a packed key is never 0: its length is >= 1 or it is "")
        std::vector<qint32> rows;
        uint64_t mask = 0;
        bool hasEmptyText = false;
        qint32 emptyTextRow = -1;

        static uint64_t spread(uint64_t key)
        {
            key ^= key >> 33;
            key *= 0xff51afd7ed558ccdULL;
            key ^= key >> 33;
            return key;
        }
        qint32 find(uint64_t key) const
        {
            if (key == 0)
                return hasEmptyText ? emptyTextRow : -1;
            if (keys.empty())
                return -1;
            for (uint64_t i = spread(key) & mask;; i = (i + 1) & mask) {
                if (keys[i] == key)
                    return rows[i];
                if (keys[i] == 0)
                    return -1;
            }
        }
        void insert(uint64_t key, qint32 row)
        {
            if (key == 0) {
                hasEmptyText = true;
                emptyTextRow = row;
                return;
            }
            for (uint64_t i = spread(key) & mask;; i = (i + 1) & mask) {
                if (keys[i] == 0 || keys[i] == key) {
                    keys[i] = key;
                    rows[i] = row;
                    return;
                }
            }
        }
    };

    const PackedIndex &packedIndex() const
    {
        if (!m_packedReady.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_indexLock);
            if (!m_packedReady.load(std::memory_order_relaxed)) {
                size_t capacity = 16;
                while (capacity < rows.size() * 2)
                    capacity *= 2;
                m_packed.keys.assign(capacity, 0);
                m_packed.rows.assign(capacity, -1);
                m_packed.mask = capacity - 1;
                for (size_t i = 0; i < rows.size(); ++i) {
                    uint64_t key = 0;
                    if (packHex(rows[i].adsHex, key))
                        m_packed.insert(key, qint32(i));
                }
                m_packedReady.store(true, std::memory_order_release);
            }
        }
        return m_packed;
    }

    mutable std::atomic<bool> m_packedReady{false};
    mutable PackedIndex m_packed;
    mutable std::mutex m_indexLock;
    mutable std::atomic<bool> m_indexReady{false};
    mutable QHash<QString, qsizetype> m_index;
};

using FeedReplyPtr = std::shared_ptr<const FeedReply>;
