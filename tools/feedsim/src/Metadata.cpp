/*
 * Renders the metadata, photo-list, photo and type-drawing replies, with every value derived from
 * the seed. Each random value comes from an Rng keyed by the seed, a stream constant and either
 * the airframe hex or a hash of the registration, so repeated requests get identical bytes. The
 * newer reply combines the airframe record, the flown track and the leg's schedule record. The
 * older reply replays the same airframe stream, so both replies agree on the operator, and it
 * swaps ICAO codes for airline names that loadAirlineNames read from SQLite. photoCount is shared
 * by the list and the photo renderer, so listed indexes are exactly the ones that render. The
 * badRows flags inject wrongly typed members into each reply.
 */
#include "tools/feedsim/src/Metadata.h"

#include "tools/feedsim/src/LegSchedule.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

namespace feedsim {

namespace {

constexpr std::uint64_t kAirframeStream = 0xa1f4a3e;
constexpr std::uint64_t kPhotoStream = 0x9407035;

std::uint64_t textKey(const std::string &text)
{
    return std::hash<std::string>{}(text);
}

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Takes the first country whose hex block holds the hex. Subtracting only after the >= test keeps
// the unsigned arithmetic from wrapping, and avoids computing hexStart + hexSize.
const Country *countryOfHex(std::uint32_t hex)
{
    for (const Country &c : countries())
        if (hex >= c.hexStart && hex - c.hexStart < c.hexSize)
            return &c;
    return nullptr;
}

// Days stop at 28, so every month gives a valid date.
QString dateText(Rng &rng, int fromYear, int toYear)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", rng.range(fromYear, toYear), rng.range(1, 12),
                  rng.range(1, 28));
    return QString::fromLatin1(text);
}

// A value that is sometimes null and sometimes an empty text, as the maker's database has them.
QJsonValue patchy(Rng &rng, const QString &value)
{
    // A single draw per call: below 0.08 gives null, below 0.14 gives an empty text, anything else
    // keeps the value. Every patchy call therefore moves the stream by one.
    const double roll = rng.uniform();
    if (roll < 0.08)
        return QJsonValue::Null;
    if (roll < 0.14)
        return QString();
    return value;
}

// The airframe's operator: "Private", "Corporate" or its operator's ICAO code (null when it has
// none). Takes the first draw of the airframe's record stream.
QJsonValue operatorValue(const Airframe &af, Rng &rng)
{
    // Only the Operator kind consumes a draw, so for other kinds every later value in the record
    // comes one draw earlier.
    switch (af.kind) {
    case OperatorKind::Private:
        return QStringLiteral("Private");
    case OperatorKind::Operator:
        return rng.chance(0.5) ? QStringLiteral("Corporate") : q(af.callsignPrefix);
    default:
        return af.callsignPrefix.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(q(af.callsignPrefix));
    }
}

QJsonObject airframeRecord(const Fleet &fleet, const Airframe &af, const Leg *leg)
{
    // The same stream that renderMetadataV1 opens, so operatorValue sees the same first draw in
    // both replies.
    Rng rng(fleet.seed(), kAirframeStream, af.hex);
    QJsonObject out;
    const std::string prefix = registrationPrefix(af);
    out.insert("country", prefix.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(q(prefix)));
    out.insert("Operator", operatorValue(af, rng));
    // The build year is drawn before the dates and bounds them: registration between built and
    // 2024, rollout and first flight in the built year, delivery in built or built + 1. Inserting
    // or reordering a draw changes every later value for every airframe.
    const int built = rng.range(1988, 2023);
    out.insert("REGON", patchy(rng, dateText(rng, built, 2024)));
    const auto &airports = fleet.airports();
    // The base index is clamped into the airport list, so an out-of-range base still names an
    // airport.
    const Airport &base = airports[std::size_t(std::clamp(af.base, 0, int(airports.size()) - 1))];
    out.insert("base", patchy(rng, q(base.name)));
    out.insert("Con No", patchy(rng, QString::number(rng.range(100, 65000))));
    out.insert("Line No", patchy(rng, QString::number(rng.range(1, 9000))));
    out.insert("Series", patchy(rng, QString::number(rng.range(100, 900))));
    out.insert("rollout", patchy(rng, dateText(rng, built, built)));
    out.insert("ff", patchy(rng, dateText(rng, built, built)));
    out.insert("dd", patchy(rng, dateText(rng, built, built + 1)));
    QString selcal;
    // Four letters from 'A' up to 18 past it, then a dash after the second, e.g. "AB-CD".
    for (int i = 0; i < 4; ++i)
        selcal += QChar('A' + rng.range(0, 18));
    selcal.insert(2, '-');
    out.insert("callsign", patchy(rng, selcal));
    out.insert("ICAO_Type", q(af.type));
    (void)leg;
    return out;
}

// {"00000": {"prikey": time, "altitude": ft, "speed": kt}, ...}: the flown track's profile, one
// member per track sample under keys of equal width (so their text order is their time order).
// badRows spoils some members: a text altitude, a missing speed, a null, a member that is no
// object.
QJsonObject graphOf(const std::vector<PathPoint> &path, bool badRows)
{
    QJsonObject graph;
    // Keys are zero-padded to at least four digits, widened to the digit count of the sample
    // count: 12345 samples give width 5 and keys "00000" to "12344".
    const int width = std::max(4, int(QString::number(qulonglong(path.size())).size()));
    for (std::size_t i = 0; i < path.size(); ++i) {
        const PathPoint &p = path[i];
        QJsonObject point{{"prikey", qint64(p.time)},
                          {"altitude", qint64(std::lround(p.altitude))},
                          {"speed", qint64(std::lround(p.speed))}};
        if (badRows) {
            // Every seventh sample repeats the pattern: 1 gets a text altitude, 3 loses its speed,
            // 5 gets a null altitude, and 6 becomes a plain text below.
            switch (i % 7) {
            case 1:
                point.insert("altitude", QString::number(std::lround(p.altitude)));
                break;
            case 3:
                point.remove("speed");
                break;
            case 5:
                point.insert("altitude", QJsonValue::Null);
                break;
            default:
                break;
            }
        }
        const QString key = QStringLiteral("%1").arg(qulonglong(i), width, 10, QLatin1Char('0'));
        graph.insert(key, badRows && i % 7 == 6 ? QJsonValue(QStringLiteral("not a point")) : QJsonValue(point));
    }
    return graph;
}

} // namespace

std::string registrationPrefix(const Airframe &af)
{
    // Empty registrations and those starting with "z.NO" have no country prefix, which becomes a
    // null "country".
    if (af.reg.empty() || af.reg.rfind("z.NO", 0) == 0)
        return {};
    // A dash at position 0 yields no prefix here and falls through to the format search.
    const auto dash = af.reg.find('-');
    if (dash != std::string::npos && dash > 0)
        return af.reg.substr(0, dash);
    // Registrations without a dash (N12345, JA801A, HL7700) begin with the literal part of
    // their country's formats.
    if (const Country *c = countryOfHex(af.hex)) {
        for (std::string_view format : splitList(c->regFormats, '|')) {
            std::size_t n = 0;
            // A format's literal part ends at its first '@', '#', '%' or '-'. The first format
            // whose literal part starts the registration wins.
            while (n < format.size() && format[n] != '@' && format[n] != '#' && format[n] != '%' && format[n] != '-')
                ++n;
            if (n > 0 && af.reg.compare(0, n, format.substr(0, n)) == 0)
                return std::string(format.substr(0, n));
        }
    }
    // With no dash and no matching format, the first character is used.
    return af.reg.substr(0, 1);
}

std::string renderMetadata(const Snapshot &snapshot, std::uint32_t hex, bool badRows)
{
    // All four members start as null, so an unknown hex still gets every key.
    QJsonObject reply{{"aircraft", QJsonValue::Null},
                      {"route", QJsonValue::Null},
                      {"status", QJsonValue::Null},
                      {"graph", QJsonValue::Null}};
    const Fleet *fleet = snapshot.fleet.get();
    const Airframe *af = fleet ? fleet->findByHex(hex) : nullptr;
    if (af != nullptr) {
        const Row *row = snapshot.findRow(hex);
        std::shared_ptr<const Leg> held;
        const Leg *leg = row ? row->leg : nullptr;
        // An aircraft not currently in the rows falls back to its last leg at the snapshot time.
        // held keeps that leg alive while leg points into it.
        if (leg == nullptr) {
            held = fleet->lastLegAt(*af, double(snapshot.time));
            leg = held.get();
        }
        reply.insert("aircraft", airframeRecord(*fleet, *af, leg));
        // The same flown track as the flight path endpoint answers.
        reply.insert("graph", graphOf(snapshot.path(hex), badRows));
        ScheduleLeg schedule;
        if (leg != nullptr && scheduleFor(*fleet, *leg, schedule)) {
            QJsonArray record;
            for (const std::string &value : scheduleRecord(schedule, af->type))
                record.append(q(value));
            reply.insert("route", record);
            // The status pair is the statusAt code and the estimated arrival as HHMM, e.g. [1,
            // "1435"].
            reply.insert("status", QJsonArray{schedule.statusAt(snapshot.time),
                                               q(clockDigits(schedule.estimatedArrival))});
        }
    }
    // Applied after the real values are built, replacing three members with wrongly typed ones,
    // while graph keeps its own spoiled rows.
    if (badRows) {
        reply.insert("aircraft", QJsonArray{1, 2});
        reply.insert("route", QJsonArray{QStringLiteral("BA"), 7});
        reply.insert("status", QStringLiteral("late"));
    }
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

AirlineNames loadAirlineNames(const std::string &databasePath)
{
    AirlineNames names;
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can return a handle even on failure, so it is closed here. The empty map
    // makes the older reply keep ICAO codes.
    if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return names;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ICAO, name FROM airlines", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *icao = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
            if (icao && name && *icao && *name)
                names.emplace(icao, name); // the first row of a code keeps it
        }
    }
    // Reached whether or not prepare succeeded; sqlite3_finalize accepts a null statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return names;
}

std::string renderMetadataV1(const Snapshot &snapshot, std::uint32_t hex, const AirlineNames &airlineNames,
                             bool badRows)
{
    // A fixed reply with wrongly typed members, returned before any lookup.
    if (badRows)
        return "{\"Country\":7,\"Operator\":[\"BAW\"]}";
    const Fleet *fleet = snapshot.fleet.get();
    const Airframe *af = fleet ? fleet->findByHex(hex) : nullptr;
    if (af == nullptr)
        return "{}";
    // Replays the airframe stream from its start so operatorValue makes the same Private,
    // Corporate or code choice as the newer reply.
    Rng rng(fleet->seed(), kAirframeStream, af->hex);
    QJsonObject reply;
    const std::string prefix = registrationPrefix(*af);
    if (!prefix.empty())
        reply.insert("Country", q(prefix));
    QJsonValue op = operatorValue(*af, rng);
    // Only an ICAO code is replaced; "Corporate" and "Private" stay, and a code missing from the
    // database stays as the code.
    if (op.isString() && op.toString() == q(af->callsignPrefix)) {
        if (const auto name = airlineNames.find(af->callsignPrefix); name != airlineNames.end())
            op = q(name->second);
    }
    // A null operator is left out, so a private airframe with no prefix yields "{}".
    if (!op.isNull())
        reply.insert("Operator", op);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

int photoCount(std::uint64_t seed, const std::string &registration)
{
    if (registration.empty() || registration.rfind("z.NO", 0) == 0)
        return 0;
    Rng rng(seed, kPhotoStream, textKey(registration));
    // A fixed answer per seed and registration: either 0 or 1 to 4. renderPhoto checks indexes
    // against this same count.
    return rng.chance(0.25) ? 0 : rng.range(1, 4);
}

std::string renderPhotoList(std::uint64_t seed, const std::string &registration, const std::string &baseUrl,
                            bool badRows)
{
    QJsonArray list;
    // Percent-encoded so any registration fits in the query of the photo URLs.
    const QString reg = QString::fromLatin1(QUrl::toPercentEncoding(q(registration)));
    const int count = photoCount(seed, registration);
    for (int i = 0; i < count; ++i) {
        const QString stem = q(baseUrl) + QStringLiteral("/photos/image.php?reg=") + reg
                             + QStringLiteral("&index=") + QString::number(i);
        QJsonObject entry{{"THUMBNAILPATH", stem + QStringLiteral("&size=thumb")}, {"URL", stem}};
        // The first entry's URL becomes a number, and a plain text entry is appended after the
        // loop.
        if (badRows && i == 0)
            entry.insert("URL", 42);
        list.append(entry);
    }
    if (badRows)
        list.append(QStringLiteral("not an entry"));
    return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

static std::optional<std::string> drawPhoto(std::uint64_t seed, const std::string &registration, int index,
                                            std::string &contentType, QSize size);

std::optional<std::string> renderPhoto(std::uint64_t seed, const std::string &registration, int index,
                                       bool thumbnail, std::string &contentType, bool huge)
{
    // Registrations without photos and indexes outside the list give no image.
    if (index < 0 || index >= photoCount(seed, registration))
        return std::nullopt;
    if (huge) {
        // A huge photo takes 64 MB to draw: one at a time, and each kept once encoded (they
        // compress to some tens of kilobytes).
        static std::mutex mutex;
        static std::map<std::string, std::string> encoded;
        // The mutex and cache are shared by all callers and threads. Holding the lock across
        // drawing keeps two huge images from being drawn at once.
        std::lock_guard lock(mutex);
        const std::string key = std::to_string(seed) + "/" + registration + "/" + std::to_string(index);
        contentType = "image/png";
        if (const auto it = encoded.find(key); it != encoded.end())
            return it->second;
        std::string ignored;
        // contentType is already set to PNG. drawPhoto also picks PNG for any width over 1024, so
        // its own content type can be ignored.
        auto bytes = drawPhoto(seed, registration, index, ignored, QSize(4000, 4000));
        // The cache stops growing at 256 entries. Later photos are still drawn but must be redrawn
        // each time they are asked for.
        if (bytes && encoded.size() < 256)
            encoded.emplace(key, *bytes);
        return bytes;
    }
    return drawPhoto(seed, registration, index, contentType, thumbnail ? QSize(160, 120) : QSize(1024, 768));
}

static std::optional<std::string> drawPhoto(std::uint64_t seed, const std::string &registration, int index,
                                            std::string &contentType, QSize size)
{
    // The stream is offset by index, so each photo of a registration differs, and it never matches
    // the stream photoCount uses.
    Rng rng(seed, kPhotoStream + 1 + std::uint64_t(index), textKey(registration));
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // Sky, ground and an aircraft crossing it, in colours of this registration and photo.
    QLinearGradient sky(0, 0, 0, h);
    const int hue = rng.range(190, 225);
    sky.setColorAt(0, QColor::fromHsv(hue, 150, 230));
    sky.setColorAt(1, QColor::fromHsv(hue, 40, 250));
    p.fillRect(QRectF(0, 0, w, h), sky);
    p.fillRect(QRectF(0, h * 0.78, w, h * 0.22), QColor::fromHsv(rng.range(80, 120), 90, 140));
    const QColor livery = QColor::fromHsv(rng.range(0, 359), 180, 200);
    // The aircraft is drawn around a translated and rotated origin, so its shapes below use local
    // coordinates.
    p.translate(w * rng.uniform(0.35, 0.65), h * rng.uniform(0.35, 0.55));
    p.rotate(rng.uniform(-12, 4));
    const double len = w * 0.6;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 245, 248));
    p.drawRoundedRect(QRectF(-len / 2, -h * 0.05, len, h * 0.1), h * 0.05, h * 0.05);
    p.setBrush(livery);
    QPainterPath tail;
    tail.moveTo(-len / 2, -h * 0.04);
    tail.lineTo(-len / 2 - w * 0.02, -h * 0.22);
    tail.lineTo(-len / 2 + w * 0.08, -h * 0.04);
    p.drawPath(tail);
    p.drawRect(QRectF(-len / 2 + w * 0.05, -h * 0.01, len * 0.8, h * 0.02));
    p.setBrush(QColor(180, 182, 190));
    QPainterPath wing;
    wing.moveTo(-w * 0.02, h * 0.02);
    wing.lineTo(-w * 0.12, h * 0.16);
    wing.lineTo(-w * 0.06, h * 0.16);
    wing.lineTo(w * 0.08, h * 0.02);
    p.drawPath(wing);
    p.end();

    // PNG for sizes wider than 1024 and for registrations whose hash is divisible by 3, otherwise
    // JPEG at quality 85.
    const bool png = size.width() > 1024 || textKey(registration) % 3 == 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 85);
    contentType = png ? "image/png" : "image/jpeg";
    return bytes.toStdString();
}

std::optional<std::string> renderDrawing(const std::string &imageName, double scale)
{
    std::string stem = imageName;
    // The ".png" suffix is dropped and the text after the last underscore names the type, e.g.
    // "side_B738.png" gives "B738".
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0)
        stem.resize(stem.size() - 4);
    const auto underscore = stem.rfind('_');
    const std::string type = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    const AircraftType *found = nullptr;
    for (const AircraftType &t : aircraftTypes()) {
        if (t.designator.size() != type.size())
            continue;
        bool fits = true;
        // A 'z' in the requested name matches any character. Lengths must be equal, and the first
        // matching type in the list wins.
        for (std::size_t i = 0; i < type.size() && fits; ++i)
            fits = type[i] == 'z' || type[i] == t.designator[i];
        if (fits) {
            found = &t;
            break;
        }
    }
    if (found == nullptr)
        return std::nullopt;

    // Non-finite scales become 1, and the result is clamped to [1, 3]: a scale of 2 gives a 600 ×
    // 220 image.
    const double s = std::clamp(std::isfinite(scale) ? scale : 1.0, 1.0, 3.0);
    const QSize size(int(std::lround(300 * s)), int(std::lround(110 * s)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on, coordinates use the 300 × 110 base canvas whatever the scale.
    p.scale(s, s);
    p.setPen(QPen(QColor(60, 70, 95), 1.4));
    p.setBrush(Qt::NoBrush);

    // Side view of the type family: body length, engines and tail by category.
    double body = 240, height = 18;
    int engines = 2;
    bool rotor = false, tailEngines = false, propellers = false;
    switch (found->category) {
    // Four engines for designators starting "A34" or "B74" and for "A388"; other wide bodies get
    // two.
    case Category::WideBody: body = 270; height = 24; engines = found->designator.rfind("A34", 0) == 0 || found->designator.rfind("B74", 0) == 0 || found->designator == "A388" ? 4 : 2; break;
    case Category::NarrowBody: body = 230; break;
    case Category::Regional: body = 190; height = 15; tailEngines = found->designator.rfind("CRJ", 0) == 0; break;
    case Category::Turboprop: body = 170; height = 15; propellers = true; break;
    case Category::BusinessJet: body = 140; height = 12; tailEngines = true; break;
    case Category::LightTwin: body = 110; height = 10; propellers = true; break;
    case Category::Piston: body = 90; height = 10; engines = 1; propellers = true; break;
    case Category::Helicopter: body = 120; height = 22; engines = 1; rotor = true; break;
    case Category::Glider: body = 110; height = 8; engines = 0; break;
    default: body = 200; height = 16; break;
    }
    // The body is centred horizontally on the 300-unit canvas, with its underside on y = 62.
    const double x0 = (300 - body) / 2, y = 62;
    QPainterPath fuselage;
    fuselage.moveTo(x0, y);
    fuselage.quadTo(x0, y - height, x0 + height * 1.5, y - height);
    fuselage.lineTo(x0 + body * 0.8, y - height);
    fuselage.lineTo(x0 + body, y - height * 0.8);
    fuselage.lineTo(x0 + body, y - height * 0.6);
    fuselage.lineTo(x0 + body * 0.8, y);
    fuselage.closeSubpath();
    p.drawPath(fuselage);
    // Fin.
    QPainterPath fin;
    fin.moveTo(x0 + body * 0.82, y - height);
    fin.lineTo(x0 + body * 0.92, y - height - height * 1.6);
    fin.lineTo(x0 + body, y - height * 2.6);
    fin.lineTo(x0 + body, y - height * 0.8);
    p.drawPath(fin);
    // Wing root and the engines under it (or at the tail).
    p.drawLine(QPointF(x0 + body * 0.38, y - height * 0.3), QPointF(x0 + body * 0.58, y - height * 0.2));
    // Helicopters draw no engines; they get the rotor line below instead.
    for (int i = 0; i < engines && !rotor; ++i) {
        if (propellers) {
            // A single propeller sits just ahead of the nose; multiple propellers are spaced 6% of
            // the body apart along it.
            const double px = engines == 1 ? x0 - 2 : x0 + body * (0.36 + 0.06 * i);
            p.drawLine(QPointF(px, y - height - 6), QPointF(px, y + 6));
        } else if (tailEngines) {
            p.drawRoundedRect(QRectF(x0 + body * 0.66, y - height - 7, body * 0.12, 7), 3, 3);
        } else {
            // Jet engines alternate between two positions along the body, and each further pair
            // hangs 3 units lower: engine 2 sits under engine 0.
            p.drawRoundedRect(QRectF(x0 + body * (0.34 + 0.08 * (i % 2)), y + 2 + 3 * (i / 2), body * 0.1, 8), 3, 3);
        }
    }
    if (rotor)
        p.drawLine(QPointF(x0 - 20, y - height - 8), QPointF(x0 + body + 10, y - height - 8));
    // Gear.
    p.drawLine(QPointF(x0 + body * 0.15, y), QPointF(x0 + body * 0.15, y + 10));
    p.drawLine(QPointF(x0 + body * 0.5, y), QPointF(x0 + body * 0.5, y + 10));
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace feedsim
