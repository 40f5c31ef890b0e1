#include "core/feed/kvFeedParser.h"

#include "platform/foundation/Value.h"

#include <simdjson.h>

#include <cmath>
#include <iterator>
#include <mutex>
#include <string_view>

namespace {

// One simdjson parser kept warm between replies (it keeps its buffers sized for the largest
// document seen, so a document over kvFeedParser::kRetainedCapacity makes it start afresh). A
// parse that finds it busy uses a parser of its own.
std::mutex g_parserMutex;
simdjson::dom::parser &sharedParser()
{
    static simdjson::dom::parser parser;
    return parser;
}

enum RowIndex {
    PlaneType = 0,
    PlaneRoute = 1,
    PlaneReg = 2,
    PlaneFlightNo = 3,
    Lat = 4,
    Lon = 5,
    Altitude = 6,
    Heading = 7,
    Speed = 8,
    MTime = 9,
    Squawk = 10,
    DataType = 11,
    ActualFlightNo = 12,
    RowSize = 13,
};

// True when `text` (UTF-8) holds the same characters as `existing`. ASCII is compared in place;
// anything else goes through a conversion (rare in this feed).
bool sameText(const QString &existing, std::string_view text)
{
    if (existing.size() != qsizetype(text.size())) {
        // A multi-byte UTF-8 sequence makes the byte count larger than the UTF-16 count, so
        // different sizes can still be equal then.
        for (unsigned char c : text) {
            if (c >= 0x80)
                return existing == QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        return false;
    }
    const QChar *chars = existing.constData();
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            return existing == QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (chars[i].unicode() != c)
            return false;
    }
    return true;
}

QString makeText(std::string_view text, const QString *previous)
{
    if (previous && sameText(*previous, text))
        return *previous;
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool readText(const simdjson::dom::element &value, std::string_view &out)
{
    return value.get_string().get(out) == simdjson::SUCCESS;
}

bool readNumber(const simdjson::dom::element &value, double &out)
{
    // get_double() also answers integers (int64 and uint64) as doubles; anything else fails.
    return value.get_double().get(out) == simdjson::SUCCESS;
}

// Reads one feed row; false (and `row` unspecified) when its first 13 values are missing or not
// of the right kinds, or its position is impossible (latitude beyond +-90, longitude beyond
// +-180, any number not finite). Values after the 13th (a field the service has added) are
// not read.
bool readRow(const simdjson::dom::element &value, FeedRow &row, const FeedRow *previous)
{
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return false;

    simdjson::dom::element items[RowSize];
    size_t count = 0;
    for (simdjson::dom::element item : array) {
        items[count++] = item;
        if (count == RowSize)
            break;
    }
    if (count != RowSize)
        return false;

    std::string_view type, route, reg, callsign, squawk, flightNo;
    double numbers[7];
    if (!readText(items[PlaneType], type) || !readText(items[PlaneRoute], route)
        || !readText(items[PlaneReg], reg) || !readText(items[PlaneFlightNo], callsign)
        || !readText(items[Squawk], squawk) || !readText(items[ActualFlightNo], flightNo))
        return false;
    if (!readNumber(items[Lat], numbers[0]) || !readNumber(items[Lon], numbers[1])
        || !readNumber(items[Altitude], numbers[2]) || !readNumber(items[Heading], numbers[3])
        || !readNumber(items[Speed], numbers[4]) || !readNumber(items[MTime], numbers[5])
        || !readNumber(items[DataType], numbers[6]))
        return false;
    for (double number : numbers) {
        if (!std::isfinite(number))
            return false;
    }
    if (std::abs(numbers[0]) > 90.0 || std::abs(numbers[1]) > 180.0)
        return false;

    row.planeType = makeText(type, previous ? &previous->planeType : nullptr);
    row.planeRoute = makeText(route, previous ? &previous->planeRoute : nullptr);
    row.planeReg = makeText(reg, previous ? &previous->planeReg : nullptr);
    row.planeFlightNo = makeText(callsign, previous ? &previous->planeFlightNo : nullptr);
    row.lat = numbers[0];
    row.lon = numbers[1];
    row.altitude = numbers[2];
    row.heading = numbers[3];
    row.speed = numbers[4];
    row.mtime = numbers[5];
    row.squawk = makeText(squawk, previous ? &previous->squawk : nullptr);
    row.dataType = platform::intValue(numbers[6]);
    row.planeActualFlightNo = makeText(flightNo, previous ? &previous->planeActualFlightNo : nullptr);
    row.timestamp = QString();
    return true;
}

kvFeedParser::Result readDocument(simdjson::dom::parser &parser, QByteArrayView body,
                                  const FeedReply *previous)
{
    kvFeedParser::Result result;
    if (body.isEmpty()) {
        result.errorText = QStringLiteral("The feed reply is empty");
        return result;
    }
    simdjson::dom::element root;
    const auto error = parser.parse(body.data(), size_t(body.size()), true).get(root);
    if (error != simdjson::SUCCESS) {
        result.errorText = QStringLiteral("The feed reply is not valid JSON: %1")
                               .arg(QString::fromUtf8(simdjson::error_message(error)));
        return result;
    }
    result.parsed = true;

    simdjson::dom::object top;
    if (root.get_object().get(top) != simdjson::SUCCESS)
        return result;
    simdjson::dom::element planesValue;
    if (top.at_key("planes").get(planesValue) != simdjson::SUCCESS)
        return result;
    simdjson::dom::object planes;
    if (planesValue.get_object().get(planes) != simdjson::SUCCESS)
        return result;

    auto reply = std::make_shared<FeedReply>();
    reply->serial = FeedReply::nextSerial();
    const size_t expected = planes.size();
    reply->rows.reserve(expected);
    if (previous && previous->serial != 0) {
        reply->previousSerial = previous->serial;
        reply->previousIndex.reserve(expected);
    }
    const bool linked = reply->previousSerial != 0;

    // A hex code given twice is found by its row in the previous reply when it has one (a hex
    // code always finds the same row there), else by this table of the others.
    std::vector<qint32> rowOfPrevious(previous ? previous->rows.size() : 0, -1);
    QHash<QString, qsizetype> unlinked;
    if (!previous)
        unlinked.reserve(qsizetype(expected));

    // Consecutive replies list mostly the same aircraft in mostly the same order: the row after
    // the previous match is tried first, before a lookup by hex code.
    size_t guess = 0;
    for (simdjson::dom::key_value_pair member : planes) {
        const std::string_view hexText = member.key;

        // Find the hex code in the previous reply without allocating, and share its text when
        // it is there.
        const FeedRow *previousRow = nullptr;
        QString hex;
        if (previous) {
            if (guess < previous->rows.size() && sameText(previous->rows[guess].adsHex, hexText)) {
                previousRow = &previous->rows[guess];
            } else {
                previousRow = previous->rowForUtf8(hexText);
            }
        }
        qint32 link = -1;
        if (previousRow) {
            hex = previousRow->adsHex;
            link = qint32(previousRow - previous->rows.data());
            guess = size_t(link) + 1;
        } else if (hex.isNull()) {
            hex = QString::fromUtf8(hexText.data(), qsizetype(hexText.size()));
        }

        FeedRow row;
        if (!readRow(member.value, row, previousRow)) {
            ++reply->skippedRows;
            continue;
        }
        row.adsHex = hex;

        qsizetype existing = -1;
        if (link >= 0) {
            existing = rowOfPrevious[size_t(link)];
            if (existing < 0)
                rowOfPrevious[size_t(link)] = qint32(reply->rows.size());
        } else {
            const qsizetype before = unlinked.size();
            qsizetype &slot = unlinked[hex];
            if (unlinked.size() == before)
                existing = slot;
            else
                slot = qsizetype(reply->rows.size());
        }
        if (existing >= 0) {
            // A hex code given twice: the later row wins, as in a dictionary.
            reply->rows[size_t(existing)] = std::move(row);
            continue;
        }
        reply->rows.push_back(std::move(row));
        if (linked)
            reply->previousIndex.push_back(link);
    }
    // Without a previous reply every row is in the table: it is the reply's index.
    if (!previous)
        reply->setIndexByHex(std::move(unlinked));

    result.planes = std::move(reply);
    return result;
}

} // namespace

kvFeedParser::Result kvFeedParser::parse(QByteArrayView body, const FeedReply *previous)
{
    std::unique_lock lock(g_parserMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        simdjson::dom::parser &parser = sharedParser();
        Result result = readDocument(parser, body, previous);
        // The rows are copies: nothing in the result points into the parser's buffers.
        if (parser.capacity() > kRetainedCapacity)
            parser = simdjson::dom::parser();
        return result;
    }
    simdjson::dom::parser ownParser;
    return readDocument(ownParser, body, previous);
}

size_t kvFeedParser::retainedCapacity()
{
    std::lock_guard lock(g_parserMutex);
    return sharedParser().capacity();
}
