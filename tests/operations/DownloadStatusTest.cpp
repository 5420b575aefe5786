/*
 * Tests DownloadStatus, the progress callback for downloads. It maps stage codes to a status word
 * and aborts when the byte count has not changed within a stall limit or when its TransferControl
 * asks to stop. It builds the progress text from an optional prefix, the percentage and a blocked
 * hint, and hands the text to a sink only when it changes. Unit tests drive OnProgress directly
 * with a ManualClock. Server tests run platform::DownloadToFile against a local server process
 * with injected faults, where InfoBox collects texts under a mutex from the download's thread.
 */
#include "operations/DownloadStatus.h"

#include "Periods.h"
#include "ServerProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace operations;
using platform::DownloadResult;
using platform::ManualClock;
using platform::ProgressReply;

namespace {

// Appended only while progress is zero and no prefix is set, as the text table shows; it
// disappears once any byte arrives, even when the total is unknown.
const QString kBlocked = QStringLiteral("\r\n( Blocked by: firewall or Antivirus )");

QString Progress(const char* percent)
{
    return QStringLiteral("Download progress: ") + QLatin1String(percent) + QStringLiteral(" %");
}

// Texts handed to the info box; the download thread writes, the test reads.
class InfoBox {
public:
    // The lambda captures this, so the box must outlive every DownloadStatus given this sink.
    DownloadStatus::TextSink Sink()
    {
        return [this](const QString& text) {
            std::lock_guard lock(mutex_);
            texts_.append(text);
        };
    }
    QStringList Texts() const
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    // Copies the list under the lock just to count it.
    qsizetype Count() const { return Texts().size(); }

private:
    mutable std::mutex mutex_;
    QStringList texts_;
};

class DownloadStatusTest : public ::testing::Test {
protected:
    // Clears the periods variable so the stall limit falls back to its 30000 ms default.
    void SetUp() override { qunsetenv("ZENDREL_PERIODS"); }

    // Manual clock starting at tick 5000, which the constructor records as lastDataTick.
    ManualClock clock_{QDateTime(), 5000};
    TransferControl control_;
    InfoBox box_;
};

TEST_F(DownloadStatusTest, StartsWithTheInitialMembers)
{
    const DownloadStatus status(box_.Sink(), clock_, control_);
    EXPECT_TRUE(status.progressText.isEmpty());
    EXPECT_EQ(status.progress, 0u);
    EXPECT_EQ(status.progressMax, 1u);
    EXPECT_EQ(status.lastProgress, 0u);
    EXPECT_EQ(status.lastDataTick, 5000u);
    EXPECT_EQ(status.statusWord, QStringLiteral("default"));
    EXPECT_FALSE(status.IsComplete(DownloadResult::kOk));
    EXPECT_EQ(box_.Count(), 0);
}

// Codes 1, 2, 4, 5 and 6 have names; any other code, including 0, 3, 7 and negatives, gives
// "statuscode" followed by the number.
TEST_F(DownloadStatusTest, StageCodesNameTheStatusWord)
{
    const std::pair<int, const char*> table[] = {
        {1, "preconnect"},     {2, "connecting"},     {3, "statuscode 3"}, {4, "begin"},
        {5, "downloading"},    {6, "finished"},       {7, "statuscode 7"}, {0, "statuscode 0"},
        {11, "statuscode 11"}, {-2, "statuscode -2"},
    };
    DownloadStatus status(box_.Sink(), clock_, control_);
    for (const auto& [code, word] : table) {
        SCOPED_TRACE(code);
        EXPECT_EQ(status.OnProgress(0, 0, code), ProgressReply::kContinue);
        EXPECT_EQ(status.statusWord, QLatin1String(word));
    }
}

// One OnProgress call: how far the clock moves before it, the byte count reported against a total
// of 1000, and the expected reply.
struct StallStep {
    std::uint32_t advanceMs;
    std::uint32_t progress;
    ProgressReply result;
};

struct StallCase {
    const char* name;
    std::uint32_t startTick;
    std::vector<StallStep> steps;
};

// Short names that keep the step tables readable.
constexpr ProgressReply kGo = ProgressReply::kContinue;
constexpr ProgressReply kStop = ProgressReply::kAbort;

class StallRuleTest : public DownloadStatusTest, public ::testing::WithParamInterface<StallCase> {};

// With the default 30000 ms limit, the status aborts only when more than the limit has passed
// since the byte count last changed. At exactly 30000 ms it continues, at 30001 it stops. An abort
// must leave both the text and the sink untouched.
TEST_P(StallRuleTest, AbortsOnlyAfterMoreThanTheLimitWithoutNewBytes)
{
    clock_.SetTick(GetParam().startTick);
    DownloadStatus status(box_.Sink(), clock_, control_);
    int step = 0;
    for (const StallStep& s : GetParam().steps) {
        SCOPED_TRACE(step++);
        clock_.Advance(s.advanceMs);
        const QString textBefore = status.progressText;
        const qsizetype writesBefore = box_.Count();
        EXPECT_EQ(status.OnProgress(s.progress, 1000, platform::kStageDownloadingData), s.result);
        EXPECT_EQ(status.progress, s.progress);
        EXPECT_EQ(status.statusWord, QStringLiteral("downloading"));
        if (s.result == ProgressReply::kAbort) {
            EXPECT_EQ(status.progressText, textBefore) << "an abort leaves the info box alone";
            EXPECT_EQ(box_.Count(), writesBefore);
        }
    }
}

// In NewBytesJustInTime the first report arrives 30001 ms after start but carries a new count, so
// it continues and restarts the window. FewerBytesCountAsAChange shows any change resets it, not
// just growth. TickWrapsAround starts 0x1000 ms before the 32-bit tick wraps, so elapsed time must
// be computed with unsigned wraparound.
INSTANTIATE_TEST_SUITE_P(
    Cases, StallRuleTest,
    ::testing::Values(
        StallCase{"NothingEverArrives", 5000, {{30000, 0, kGo}, {1, 0, kStop}}},
        StallCase{"DataThenSilence", 5000, {{20000, 10, kGo}, {30000, 10, kGo}, {1, 10, kStop}}},
        StallCase{
            "RepeatedCountsDoNotRestartTheWindow",
            5000,
            {{10000, 5, kGo}, {10000, 5, kGo}, {10000, 5, kGo}, {10000, 5, kGo}, {1, 5, kStop}}},
        StallCase{"NewBytesJustInTime",
                  5000,
                  {{30001, 1, kGo}, {30000, 1, kGo}, {30001, 2, kGo}, {30001, 2, kStop}}},
        StallCase{"FewerBytesCountAsAChange",
                  5000,
                  {{20000, 10, kGo}, {20000, 5, kGo}, {30001, 5, kStop}}},
        StallCase{"TickWrapsAround", 0xFFFFF000u, {{30000, 0, kGo}, {1, 0, kStop}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The stall limit is read from the periods variable's stall entry when the status is constructed:
// fromPeriods keeps 500 ms after the variable is unset. A constructor argument overrides it. Stage
// 2 shows the stall rule also applies before data flows. After 201 ms only the 200 ms instance
// aborts; after 501 ms the other does too.
TEST_F(DownloadStatusTest, StallLimitComesFromThePeriodsOrTheCaller)
{
    EXPECT_EQ(DownloadStatus::DefaultStallLimitMs(), 30000u);
    qputenv("ZENDREL_PERIODS",
            testsupport::Periods({{TimerId::kInstallTimeoutTimer, 300}, {"stall", 500}}));
    EXPECT_EQ(DownloadStatus::DefaultStallLimitMs(), 500u);
    DownloadStatus fromPeriods(box_.Sink(), clock_, control_);
    qunsetenv("ZENDREL_PERIODS");
    DownloadStatus explicitLimit(box_.Sink(), clock_, control_, 200);
    clock_.Advance(201);
    EXPECT_EQ(explicitLimit.OnProgress(0, 10, 2), ProgressReply::kAbort);
    EXPECT_EQ(fromPeriods.OnProgress(0, 10, 2), ProgressReply::kContinue);
    clock_.Advance(300);
    EXPECT_EQ(fromPeriods.OnProgress(0, 10, 2), ProgressReply::kAbort);
}

// A stop request aborts and still stores the counts, but updates neither progressText nor the
// sink. Clearing the flag lets later reports continue and write text again.
TEST_F(DownloadStatusTest, StopRequestAbortsWithoutTouchingTheText)
{
    DownloadStatus status(box_.Sink(), clock_, control_);
    ASSERT_EQ(status.OnProgress(10, 100, 5), ProgressReply::kContinue);
    ASSERT_EQ(status.progressText, Progress("10"));

    control_.stopRequested = true;
    EXPECT_EQ(status.OnProgress(50, 100, 5), ProgressReply::kAbort);
    EXPECT_EQ(status.progress, 50u) << "the counts are still kept";
    EXPECT_EQ(status.progressText, Progress("10"));
    EXPECT_EQ(box_.Texts(), QStringList{Progress("10")});

    control_.stopRequested = false;
    EXPECT_EQ(status.OnProgress(60, 100, 5), ProgressReply::kContinue);
    EXPECT_EQ(status.progressText, Progress("60"));
}

// Without a control argument the status reads SharedTransferControl, which is global, so its
// prefix and stop flag are reset before the test ends. The prefix is joined to the percentage with
// CR LF.
TEST_F(DownloadStatusTest, DefaultsReadTheSharedControl)
{
    DownloadStatus status(box_.Sink(), clock_);
    SharedTransferControl().SetProgressPrefix(QStringLiteral("**UPDATING** (2... of 5)"));
    EXPECT_EQ(status.OnProgress(1, 4, 5), ProgressReply::kContinue);
    EXPECT_EQ(status.progressText, QStringLiteral("**UPDATING** (2... of 5)\r\n") + Progress("25"));
    SharedTransferControl().SetProgressPrefix(QString());
    SharedTransferControl().stopRequested = true;
    EXPECT_EQ(status.OnProgress(2, 4, 5), ProgressReply::kAbort);
    SharedTransferControl().stopRequested = false;
}

struct TextCase {
    std::uint32_t progress;
    std::uint32_t progressMax;
    const char* prefix;
    QString text;
};

// The percentage is progress times 100 over max, rounded to nearest (1/3 gives 33, 2/3 gives 67,
// 999/1000 gives 100). It is not capped (300/200 gives 150), is 0 when max is 0, and avoids 32-bit
// overflow: 0x80000000 of 0xFFFFFFFF gives 50.
TEST_F(DownloadStatusTest, TextShowsThePercentageInBothForms)
{
    const QString updating = QStringLiteral("**UPDATING** (1... of 3)");
    const TextCase table[] = {
        {0, 100, "", Progress("0") + kBlocked},
        {0, 0, "", Progress("0") + kBlocked},
        {50, 0, "", Progress("0")},
        {1, 3, "", Progress("33")},
        {2, 3, "", Progress("67")},
        {999, 1000, "", Progress("100")},
        {100, 100, "", Progress("100")},
        {300, 200, "", Progress("150")},
        {0x80000000u, 0xFFFFFFFFu, "", Progress("50")},
        {0, 100, "**UPDATING** (1... of 3)", updating + QStringLiteral("\r\n") + Progress("0")},
        {25, 100, "**UPDATING** (1... of 3)", updating + QStringLiteral("\r\n") + Progress("25")},
        {7, 0, "**UPDATING** (1... of 3)", updating + QStringLiteral("\r\n") + Progress("0")},
    };
    for (const TextCase& c : table) {
        SCOPED_TRACE(testing::Message() << c.progress << "/" << c.progressMax << " " << c.prefix);
        control_.SetProgressPrefix(QLatin1String(c.prefix));
        DownloadStatus status(box_.Sink(), clock_, control_);
        EXPECT_EQ(status.OnProgress(c.progress, c.progressMax, 5), ProgressReply::kContinue);
        EXPECT_EQ(status.progressText, c.text);
        // value() yields an empty string for index -1, so a missing sink write fails the
        // comparison instead of crashing.
        EXPECT_EQ(box_.Texts().value(box_.Count() - 1), c.text);
    }
}

// Trace: 0/1000 writes 0 with the hint; the repeat is skipped; 1/1000 rounds to 0 but drops the
// hint, so it writes; 2 gives 0 again and is skipped; 10 gives 1; 14 gives 1 and is skipped; 1000
// gives 100. Setting the prefix writes once more, and the stage change alone with a repeat adds
// nothing.
TEST_F(DownloadStatusTest, InfoBoxIsWrittenOnlyWhenTheTextChanges)
{
    DownloadStatus status(box_.Sink(), clock_, control_);
    const std::pair<std::uint32_t, std::uint32_t> reports[] = {
        {0, 1000},  {0, 1000},  {1, 1000},  {2, 1000},
        {10, 1000}, {10, 1000}, {14, 1000}, {1000, 1000},
    };
    for (const auto& [progress, max] : reports)
        ASSERT_EQ(status.OnProgress(progress, max, 5), ProgressReply::kContinue);
    control_.SetProgressPrefix(QStringLiteral("**UPDATING** (1... of 2)"));
    ASSERT_EQ(status.OnProgress(1000, 1000, 6), ProgressReply::kContinue);
    ASSERT_EQ(status.OnProgress(1000, 1000, 6), ProgressReply::kContinue);

    EXPECT_EQ(box_.Texts(),
              (QStringList{Progress("0") + kBlocked, Progress("0"), Progress("1"), Progress("100"),
                           QStringLiteral("**UPDATING** (1... of 2)\r\n") + Progress("100")}));
}

TEST_F(DownloadStatusTest, WorksWithoutAnInfoBox)
{
    // An empty sink is allowed; progressText is still kept.
    DownloadStatus status({}, clock_, control_);
    EXPECT_EQ(status.OnProgress(5, 10, 5), ProgressReply::kContinue);
    EXPECT_EQ(status.progressText, Progress("50"));
}

// Complete requires kOk, progress equal to progressMax, and a max that is positive when read as a
// signed 32-bit count, so 0x7FFFFFFF passes while 0 and 0x80000000 fail.
TEST_F(DownloadStatusTest, CompleteOnlyWithOkAndAllOfAPositiveCount)
{
    struct Case {
        DownloadResult result;
        std::uint32_t progress;
        std::uint32_t progressMax;
        bool complete;
    } table[] = {
        {DownloadResult::kOk, 100, 100, true},
        {DownloadResult::kOk, 1, 1, true},
        {DownloadResult::kOk, 0, 0, false},
        {DownloadResult::kOk, 99, 100, false},
        {DownloadResult::kOk, 100, 0, false},
        {DownloadResult::kOk, 0x80000000u, 0x80000000u, false}, // negative as a signed count
        {DownloadResult::kOk, 0x7FFFFFFFu, 0x7FFFFFFFu, true},
        {DownloadResult::kAborted, 100, 100, false},
        {DownloadResult::kConnectionFailed, 100, 100, false},
        {DownloadResult::kFailed, 100, 100, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.result) << " " << c.progress << "/" << c.progressMax);
        DownloadStatus status(box_.Sink(), clock_, control_);
        status.progress = c.progress;
        status.progressMax = c.progressMax;
        EXPECT_EQ(status.IsComplete(c.result), c.complete);
    }
}

// --- with a real download ------------------------------------------------------

QByteArray Pattern(int size)
{
    // Position-dependent bytes, so a short or shifted copy does not compare equal.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 8));
    return bytes;
}

const QByteArray kInstaller = Pattern(300000);

class DownloadStatusServerTest : public ::testing::Test {
protected:
    // Serves the installer from a temporary root and seeds the target with "old", so aborted
    // downloads can be shown to leave the existing file in place.
    void SetUp() override
    {
        QDir(root_.Path()).mkpath(QStringLiteral("download"));
        root_.Write(QStringLiteral("download/Game.exe"), kInstaller);
        server_ = std::make_unique<testsupport::ServerProcess>(root_.Path());
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
        target_ = folder_.File(QStringLiteral("ZNSetup.exe"));
        folder_.Write(QStringLiteral("ZNSetup.exe"), "old");
    }

    // The download layer gets its own stall limit of 60000 ms by default, far above the status
    // limits used here, so an early abort comes from DownloadStatus.
    DownloadResult Download(DownloadStatus& status, int layerStallMs = 60000)
    {
        platform::DownloadOptions options;
        options.stallMs = layerStallMs;
        return platform::DownloadToFile(server_->Url(kPath), target_, &status, options);
    }

    const QString kPath = QStringLiteral("/download/Game.exe");
    testsupport::TempFolder root_;
    testsupport::TempFolder folder_;
    std::unique_ptr<testsupport::ServerProcess> server_;
    QString target_;
    TransferControl control_;
    InfoBox box_;
};

// The drip fault spreads the body over many callbacks. Each text must differ from the one before
// and the percentage must never fall; section picks the third blank-separated word, which is the
// number.
TEST_F(DownloadStatusServerTest, CompleteDownloadShowsRisingPercentagesOnce)
{
    ASSERT_TRUE(server_->SetFault(kPath, QStringLiteral("drip:1500000")));
    DownloadStatus status(box_.Sink(), platform::DefaultClock(), control_);
    const DownloadResult result = Download(status);
    EXPECT_EQ(result, DownloadResult::kOk);
    EXPECT_TRUE(status.IsComplete(result));
    EXPECT_EQ(status.statusWord, QStringLiteral("finished"));
    EXPECT_EQ(status.progress, 300000u);
    EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")) == kInstaller);

    const QStringList texts = box_.Texts();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.front(), Progress("0") + kBlocked);
    EXPECT_EQ(texts.back(), Progress("100"));
    int last = -1;
    for (qsizetype i = 1; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_NE(texts[i], texts[i - 1]);
        const int percent = texts[i].section(u' ', 2, 2).toInt();
        EXPECT_GE(percent, last);
        last = percent;
    }
}

// With a 300 ms status limit the download ends as kAborted well within 5 s, having counted 1000 of
// 300000 bytes, and the target still holds "old".
TEST_F(DownloadStatusServerTest, StalledTransferIsAbortedByTheStatus)
{
    ASSERT_TRUE(server_->SetFault(kPath, QStringLiteral("stall:1000")));
    DownloadStatus status(box_.Sink(), platform::DefaultClock(), control_, 300);
    QElapsedTimer timer;
    timer.start();
    const DownloadResult result = Download(status);
    EXPECT_EQ(result, DownloadResult::kAborted);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(status.IsComplete(result));
    EXPECT_EQ(status.progress, 1000u);
    EXPECT_EQ(status.progressMax, 300000u);
    EXPECT_EQ(status.statusWord, QStringLiteral("downloading"));
    EXPECT_EQ(folder_.Read(QStringLiteral("ZNSetup.exe")), QByteArray("old"));
}

// A body shorter than the announced total still comes back as kOk from the download layer, so only
// IsComplete reveals it.
TEST_F(DownloadStatusServerTest, ShortTransferIsOkButNotComplete)
{
    ASSERT_TRUE(server_->SetFault(kPath, QStringLiteral("short:5000")));
    DownloadStatus status(box_.Sink(), platform::DefaultClock(), control_);
    const DownloadResult result = Download(status);
    EXPECT_EQ(result, DownloadResult::kOk);
    EXPECT_FALSE(status.IsComplete(result));
    EXPECT_EQ(status.progress, 5000u);
    EXPECT_EQ(status.progressMax, 300000u);
}

// The window thread stops the download and changes the prefix while it runs.
TEST_F(DownloadStatusServerTest, StopAndPrefixFromAnotherThread)
{
    // The download runs on a worker while this thread toggles the prefix every 5 ms until four
    // texts arrive or 10 s pass, then requests a stop. Every text must be in either the plain or
    // the full prefixed form.
    ASSERT_TRUE(server_->SetFault(kPath, QStringLiteral("drip:30000")));
    DownloadStatus status(box_.Sink(), platform::DefaultClock(), control_);
    const QString prefix = QStringLiteral("**UPDATING** (1... of 2)");
    DownloadResult result = DownloadResult::kFailed;
    // result is written by the worker and read only after join.
    std::thread worker([&] { result = Download(status); });
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; timer.elapsed() < 10000 && box_.Count() < 4; ++i) {
        control_.SetProgressPrefix((i % 2) ? prefix : QString());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    control_.stopRequested = true;
    worker.join();

    EXPECT_EQ(result, DownloadResult::kAborted);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_GT(status.progress, 0u);
    EXPECT_LT(status.progress, 300000u);
    EXPECT_EQ(folder_.Read(QStringLiteral("ZNSetup.exe")), QByteArray("old"));
    for (const QString& text : box_.Texts()) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.startsWith(QStringLiteral("Download progress: ")) ||
                    text.startsWith(prefix + QStringLiteral("\r\nDownload progress: ")));
    }
}

} // namespace
