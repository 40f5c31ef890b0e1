// libFuzzer target: arbitrary bytes as a live-feed reply body, through the parser and the merge.
//
// The first byte picks the kind of reply (whole world, bounds poll, fast start) and whether a
// push and a launch flight are waiting; the rest is the body. Each input is read, merged into a
// fresh store, read again against the first reply (the steady-state path that shares texts) and
// merged as a bounds poll, then filtered with values taken from its own rows.
#include "core/feed/kvFeedParser.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/filter/kvPlaneFilter.h"

#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::shared_ptr<platform::ManualExecutor> g_executor;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QTemporaryDir dataDir;
    qputenv("KORVANE_DATA_DIR", dataDir.path().toUtf8());
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    g_executor = std::make_shared<platform::ManualExecutor>();
    static platform::ScopedExecutor executor(g_executor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QByteArrayView body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const kvFeedParser::Result first = kvFeedParser::parse(body);
    if (!first.parsed && !first.errorText.isEmpty() && first.planes)
        __builtin_trap(); // a failed parse never carries rows

    kvLiveDataManager feed;
    if (mode & 0x08)
        feed.processAPNSWithAdsHex(first.planes && !first.planes->isEmpty() ? first.planes->rows.front().adsHex
                                                                          : QStringLiteral("ABC123"));
    if (mode & 0x10)
        feed.processLaunchWithFlightNo(first.planes && !first.planes->isEmpty()
                                           ? first.planes->rows.back().planeFlightNo
                                           : QStringLiteral("BAW12"));

    feed.setMainDictionary(first.planes);
    switch (mode & 0x03) {
    case 0:
        feed.parseLiveData(false, true);
        break;
    case 1:
        feed.parseLiveData(true, false);
        break;
    default:
        feed.parseLiveData(false, false);
        break;
    }
    g_executor->runAll();

    // The same bytes again, sharing the texts of the first reply, merged as a bounds poll.
    const kvFeedParser::Result second = kvFeedParser::parse(body, first.planes.get());
    if (bool(second.planes) != bool(first.planes))
        __builtin_trap();
    if (second.planes && second.planes->count() != first.planes->count())
        __builtin_trap();
    feed.setMainDictionary(second.planes);
    feed.parseLiveData(true, false);
    g_executor->runAll();

    const qsizetype stored = feed.planeCount();
    if (first.planes && (mode & 0x03) != 1 && stored != first.planes->count())
        __builtin_trap(); // a removing reply leaves exactly its own aircraft

    // Filter with values from the reply itself.
    if (first.planes && !first.planes->isEmpty()) {
        const FeedRow &row = first.planes->rows.front();
        kvFilterManager::Values values;
        values.filterSet = true;
        values.type = row.planeType;
        values.airline = row.planeFlightNo + QLatin1Char(',') + row.planeActualFlightNo;
        values.route = row.planeRoute;
        values.squawk = row.squawk;
        values.minHeight = row.planeReg;
        values.maxSpeed = row.planeActualFlightNo;
        const kvPlaneFilter filter(values, mode >> 6);
        qsizetype passed = 0;
        for (const auto &plane : feed.getPlaneArray())
            passed += filter.matches(plane->row()) ? 1 : 0;
        (void)passed;
        (void)feed.getFlightnoObject();
        (void)feed.getAlertObject();
        (void)feed.getRemoveArray();
    }
    return 0;
}
