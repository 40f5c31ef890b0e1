#pragma once

#include "tools/feedsim/src/Archive.h"
#include "tools/feedsim/src/Faults.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace korvane::test {

// A fault of the simulator's endpoints, set up by the caller.
inline feedsim::FaultSpec faultWith(const std::function<void(feedsim::FaultSpec &)> &set)
{
    feedsim::FaultSpec spec;
    set(spec);
    return spec;
}

// The history rows the archive's records make: one per run of equal flight numbers, leaving out
// the empty numbers at the start.
inline QStringList rowsOfRecords(const std::vector<feedsim::ArchiveRecord> &records)
{
    QStringList rows;
    std::string previous;
    for (const feedsim::ArchiveRecord &r : records) {
        if (r.flightNo == previous)
            continue;
        rows << QString::fromStdString(r.flightNo);
        previous = r.flightNo;
    }
    return rows;
}

} // namespace korvane::test
