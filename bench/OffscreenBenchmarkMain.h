#pragma once

// The entry point of the benchmarks that draw: offscreen unless a platform is set, private data
// and cache folders (the user's marker cache is never touched), markers drawn for a scale-2
// screen.
#include "platform/foundation/DeviceInfo.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

inline int runOffscreenBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    QTemporaryDir cache;
    qputenv("KORVANE_DATA_DIR", data.path().toUtf8());
    qputenv("KORVANE_CACHE_DIR", cache.path().toUtf8());
    QApplication app(argc, argv);
    platform::DeviceInfo::setScreenScale(2.0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
