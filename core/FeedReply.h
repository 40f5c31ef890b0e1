#pragma once

#include "core/FeedRow.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The "planes" of one live-feed reply, parsed and validated: one row per hex code, in the order
// of the reply (a hex code given twice keeps its first place and its last row). Immutable once
// built; shared between the thread that parsed it, the main thread and the merge.
struct FeedReply {
    std::vector<FeedRow> rows;
    QHash<QString, qsizetype> indexByHex; // hex code -> index into rows
    int skippedRows = 0;                  // rows dropped because they did not fit

    bool isEmpty() const { return rows.empty(); }
    qsizetype count() const { return qsizetype(rows.size()); }
    bool contains(const QString &adsHex) const { return indexByHex.contains(adsHex); }
    const FeedRow *row(const QString &adsHex) const
    {
        const auto it = indexByHex.constFind(adsHex);
        return it == indexByHex.cend() ? nullptr : &rows[size_t(*it)];
    }
};

using FeedReplyPtr = std::shared_ptr<const FeedReply>;
