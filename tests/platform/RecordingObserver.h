#pragma once

// What the download tests share: bodies, an observer that records every
// report, and the checks over those reports and the target's folder.
#include "TestSupport.h"
#include "platform/Download.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace downloadtest {

using namespace platform;

using testsupport::Pattern;

struct Report {
    std::uint32_t progress;
    std::uint32_t progressMax;
    int stage;
};

// Records every report; aborts on the report the predicate picks.
class RecordingObserver final : public DownloadProgress {
public:
    std::function<bool(const Report&)> abortWhen;
    std::vector<Report> reports;
    std::thread::id thread;
    bool otherThread = false;

    ProgressReply OnProgress(std::uint32_t progress, std::uint32_t progressMax, int stage) override
    {
        if (reports.empty())
            thread = std::this_thread::get_id();
        otherThread = otherThread || thread != std::this_thread::get_id();
        reports.push_back({progress, progressMax, stage});
        return abortWhen && abortWhen(reports.back()) ? ProgressReply::kAbort
                                                      : ProgressReply::kContinue;
    }

    bool Saw(int stage) const
    {
        return std::any_of(reports.begin(), reports.end(),
                           [stage](const Report& r) { return r.stage == stage; });
    }
    Report Last() const { return reports.empty() ? Report{0, 0, 0} : reports.back(); }
};

// Stages only move forward, counts never go back, and only the final report is a 6.
inline void ExpectOrderedReports(const RecordingObserver& observer)
{
    ASSERT_FALSE(observer.reports.empty());
    EXPECT_EQ(observer.reports.front().stage, kStageFindingResource);
    for (size_t i = 1; i < observer.reports.size(); ++i) {
        SCOPED_TRACE(i);
        const Report& before = observer.reports[i - 1];
        const Report& now = observer.reports[i];
        EXPECT_GE(now.stage, before.stage);
        EXPECT_GE(now.progress, before.progress);
        EXPECT_NE(before.stage, kStageEndDownloadData);
    }
    EXPECT_FALSE(observer.otherThread);
}

// The names in `folder` other than "." and "..": no temporary may remain.
inline QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace downloadtest
