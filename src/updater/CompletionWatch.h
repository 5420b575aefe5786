#pragma once

#include "platform/Download.h"

#include <atomic>

namespace updater {

// Watches one download: whether it reached its end, and a request to stop it
// that any thread may make.
class CompletionWatch final : public platform::DownloadProgress {
public:
    platform::ProgressReply OnProgress(std::uint32_t, std::uint32_t, int stage) override
    {
        if (stage == platform::kStageEndDownloadData)
            complete_ = true;
        return cancelled_.load() ? platform::ProgressReply::kAbort
                                 : platform::ProgressReply::kContinue;
    }
    void Cancel() { cancelled_.store(true); }
    bool Cancelled() const { return cancelled_.load(); }
    // A body shorter than announced ends without the last report.
    bool Complete() const { return complete_; }

private:
    std::atomic<bool> cancelled_{false};
    bool complete_ = false;
};

} // namespace updater
