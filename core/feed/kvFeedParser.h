#pragma once

#include "core/feed/FeedReply.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>

// Reads the body of a live-feed reply, {"planes": {hex: [13 values], ...}, ...}, into validated
// FeedRows. Thread-safe; meant to run off the main thread (a whole-world reply is megabytes).
//
// Rules:
// - A body that is not JSON is a failure (parsed false, errorText says why).
// - A JSON value that is not an object, an object without "planes", or a "planes" that is not an
//   object gives no planes (null): the reply counts as empty.
// - Each member of "planes" must be an array of at least 13 values: text at 0, 1, 2, 3, 10 and
//   12, numbers at 4 to 9 and 11 (the data type is read as its int value); values after the
//   13th are not read, so that a field the service adds does not empty the map. Any other
//   member is skipped and counted in skippedRows, and so is a row whose position is impossible
//   (latitude beyond +-90, longitude beyond +-180) or that holds a number that is not finite.
// - When `previous` is given (the reply before this one), a text equal to the one that the same
//   hex code carried there shares its storage instead of being allocated again; this keeps the
//   steady-state parse nearly free of allocations and lets the store and the replies share texts.
//   The reply also records, for each row, the row of the same hex code in `previous`
//   (FeedReply::previousIndex), which lets the store's merge find its aircraft without a lookup.
//
// Memory: one parser is kept between calls with its buffers sized for the largest document it
// has read, so that the steady-state parse allocates nothing; after a document larger than
// kRetainedCapacity those buffers are released again.
class kvFeedParser
{
public:
    // The largest document the kept parser stays sized for, in bytes (a whole-world reply is
    // about 10 MB).
    static constexpr size_t kRetainedCapacity = 32 * 1024 * 1024;
    struct Result {
        bool parsed = false;
        QString errorText;
        FeedReplyPtr planes;
    };

    static Result parse(QByteArrayView body, const FeedReply *previous = nullptr);

    // The document size, in bytes, that the kept parser's buffers hold room for now.
    static size_t retainedCapacity();
};
