/*
 * Drives one install or update from the main window. Begin checks the entry's file names and
 * target folder, then starts a worker running operations::InstallThread against a
 * WindowInstallPort. Each report from the worker is carried through the window channel to the
 * window thread, where it arms or kills timers in the shared TimerTable. OnTimer then animates the
 * Install caption, re-judges the selection while installing, and gives the window back on time-out
 * or failure. EndRunning ends a run the selection check saw installed, and outcome_ keeps how the
 * last run ended for update-all.
 */
#include "app/InstallRun.h"

#include "app/MainFace.h"
#include "catalogue/Config.h"
#include "catalogue/FileCrc32.h"
#include "ids/ControlIds.h"
#include "ids/TimerIds.h"
#include "operations/InstallThread.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/ServerAddresses.h"
#include "platform/Tick.h"
#include "platform/Workers.h"

#include <QUrl>

namespace {

constexpr int kDownloadAnimMs = 500;
// How often the selection check looks whether the quibbit is there: an
// update over an installed quibbit is looked at less often.
constexpr int kInstallWatchMs = 500;
constexpr int kUpdateWatchMs = 1000;
// Thirty seconds after the installer step, OnTimeout gives the window back even if the quibbit
// never appeared.
constexpr int kInstallTimeoutMs = 30000;
// A failure's text stays a second before the window is given back.
constexpr int kFailDelayMs = 1000;

// The window as the install worker sees it: every call is a request that
// runs on the window's thread, and none runs once the window has gone.
class WindowInstallPort final : public operations::InstallPort {
public:
    WindowInstallPort(InstallRun& run, MainFace& face,
                      std::shared_ptr<platform::WindowChannel> channel)
        : run_(run)
        , face_(face)
        , channel_(std::move(channel))
    {
    }
    void SetInfoText(const QString& text) override
    {
        channel_->Run([&] { face_.SetInfoText(text); });
    }
    void SetProgressText(const QString& text) override
    {
        // Checked on the window thread, where Stop sets the flag.
        channel_->Run([&] {
            // Once a stop is requested, late progress lines no longer overwrite the info box.
            if (!operations::SharedTransferControl().stopRequested.load())
                face_.SetInfoText(text);
        });
    }
    QString InfoText() override
    {
        // The local is read straight after Run, so Run has already made the call on the window
        // thread when it returns.
        QString text;
        channel_->Run([&] { text = face_.InfoText(); });
        return text;
    }
    void SetInstallCaption(const QString& caption) override
    {
        channel_->Run([&] { face_.SetButtonCaption(ControlId::kInstallButton, caption); });
    }
    void DownloadStarted() override
    {
        channel_->Run([&] { run_.OnDownloadStarted(); });
    }
    void DownloadEnded() override
    {
        channel_->Run([&] { run_.OnDownloadEnded(); });
    }
    void InstallerStepDone() override
    {
        channel_->Run([&] { run_.OnInstallerStepDone(); });
    }
    void Failed() override
    {
        channel_->Run([&] { run_.OnFailed(); });
    }

private:
    InstallRun& run_;
    MainFace& face_;
    std::shared_ptr<platform::WindowChannel> channel_;
};

} // namespace

InstallRun::InstallRun(MainFace& face, platform::TimerTable& timers,
                       std::shared_ptr<platform::WindowChannel> channel,
                       WindowServices::Starter installerStarter)
    : face_(face)
    , timers_(timers)
    , channel_(std::move(channel))
    , installerStarter_(std::move(installerStarter))
{
}

bool InstallRun::RefuseUnsafeEntry(const CatalogueEntry& entry)
{
    // The first of the three names that fails the check is quoted in the info box, and the run
    // stops before anything is fetched.
    for (const QString* name : {&entry.title, &entry.exeName, &entry.setupName}) {
        if (!platform::IsSafeFileName(*name)) {
            face_.SetInfoText(
                QStringLiteral("Install: the catalogue names this quibbit's files unsafely "
                               "(\"%1\"), so nothing was downloaded or run.")
                    .arg(*name));
            return true;
        }
    }
    return false;
}

bool InstallRun::Begin(const CatalogueEntry& entry)
{
    // Until a run starts, a refused one counts as failed.
    outcome_ = Outcome::kFailed;
    if (RefuseUnsafeEntry(entry))
        return false;
    QString folder = ProcessSettings().Get().installDir;
    watch_.updatingInstalled = !entry.installedPath.isEmpty();
    if (watch_.updatingInstalled) {
        // An update goes where the quibbit already is, derived from its installed executable path,
        // not into the configured install folder.
        folder = platform::FolderPart(platform::FolderPart(entry.installedPath));
        std::uint32_t crc = 0;
        // A CRC that can't be read (nonzero result) is kept as 0, and StartWorker compares this
        // value's text with the catalogue checksum.
        watch_.preUpdateCrc = CachedFileCrc32(entry.installedPath, crc) == 0 ? crc : 0;
    }
    if (const auto problem = operations::InstallFolderProblem(folder)) {
        // Cleared so a refused update leaves the selection judging the entry as not mid-update.
        watch_.updatingInstalled = false;
        face_.SetInfoText(operations::InstallFolderRefusedText(*problem));
        return false;
    }
    if (!StartWorker(entry, folder)) {
        face_.SetInfoText(QString::fromUtf16(operations::installtext::kThreadFailed));
        return false;
    }
    // Kept apart from watch_.updatingInstalled, which failure and EndRunning clear, because the
    // watch interval must follow how the run began.
    updatingAtStart_ = watch_.updatingInstalled;
    outcome_ = Outcome::kRunning;
    face_.SetButtonCaption(ControlId::kInstallButton, QStringLiteral("Downloading"));
    face_.DisableControls();
    return true;
}

bool InstallRun::StartWorker(const CatalogueEntry& entry, const QString& folder)
{
    operations::InstallJob job;
    // Percent-encoding keeps spaces and reserved characters inside one path segment, e.g. "My Q"
    // gives /download/My%20Q.exe.
    job.setupUrl = platform::ServerBase() + QStringLiteral("/download/") +
                   QString::fromLatin1(QUrl::toPercentEncoding(entry.setupName)) +
                   QStringLiteral(".exe");
    // Every run downloads into this same file in the program folder.
    job.localFile = platform::ProgramFilePath(QStringLiteral("ZNSetup.exe"));
    // An update whose executable already matches the list only downloads.
    job.runInstaller =
        !watch_.updatingInstalled || Crc32Text(watch_.preUpdateCrc) != entry.checksum;
    job.installerArguments = operations::InstallerArguments(folder, entry.title);
    job.updatingInstalled = watch_.updatingInstalled;
    job.installerSha256 = entry.installerSha256;
    operations::InstallServices services;
    services.start = installerStarter_;
    // job, channel and services are captured by value; the port reaches this run and face_ only
    // through the channel, on the window thread.
    return platform::StartWorker([this, job, channel = channel_, services] {
        WindowInstallPort port(*this, face_, channel);
        operations::InstallThread(job, port, services);
    });
}

void InstallRun::OnDownloadStarted()
{
    timers_.Set(TimerId::kDownloadAnimTimer, kDownloadAnimMs);
}

void InstallRun::OnDownloadEnded()
{
    timers_.Kill(TimerId::kDownloadAnimTimer);
    // Also disarms a pending failure timer, so a failure reported before this point no longer
    // resets the window.
    timers_.Kill(TimerId::kInstallFailTimer);
}

void InstallRun::OnInstallerStepDone()
{
    // The animation timer doubles as the watch: each tick re-judges the selection, every second
    // for an update and every half second for a fresh install.
    timers_.Set(TimerId::kInstallAnimTimer, updatingAtStart_ ? kUpdateWatchMs : kInstallWatchMs);
    timers_.Set(TimerId::kInstallTimeoutTimer, kInstallTimeoutMs);
}

void InstallRun::OnFailed()
{
    timers_.Set(TimerId::kInstallFailTimer, kFailDelayMs);
}

bool InstallRun::Installing() const
{
    // Read off the timer table: OnInstallerStepDone arms this timer, and EndRunning and OnTimeout
    // disarm it.
    return timers_.IsArmed(TimerId::kInstallAnimTimer);
}

void InstallRun::OnTimer(int id)
{
    switch (id) {
    case TimerId::kDownloadAnimTimer:
        Animate(downloadAnimation_);
        break;
    case TimerId::kInstallAnimTimer:
        Animate(installAnimation_);
        // The selection check this triggers is what calls EndRunning once it sees the quibbit
        // installed.
        face_.OnListSelectionChanged();
        break;
    case TimerId::kInstallTimeoutTimer:
        OnTimeout();
        break;
    case TimerId::kInstallFailTimer:
        OnFailTimer();
        break;
    default:
        break;
    }
}

void InstallRun::Animate(operations::CaptionAnimation& animation)
{
    // While update-all's Stop button covers it, the Install button is hidden again on every frame.
    if (buttonCovered_)
        face_.ShowControl(ControlId::kInstallButton, false);
    // Step yields a caption only when a new frame is due at the current tick; otherwise the button
    // keeps its caption.
    if (const std::optional<QString> caption = animation.Step(platform::DefaultClock().Tick()))
        face_.SetButtonCaption(ControlId::kInstallButton, *caption);
}

void InstallRun::ShowInstallCaption()
{
    face_.SetButtonCaption(ControlId::kInstallButton, QStringLiteral("Install"));
}

void InstallRun::OnTimeout()
{
    timers_.Kill(TimerId::kInstallAnimTimer);
    timers_.Kill(TimerId::kInstallTimeoutTimer);
    ShowInstallCaption();
    // With no time-out text returned, the info box keeps what it said.
    if (const std::optional<QString> text =
            operations::TimeoutText(face_.InfoText(), watch_.updatingInstalled))
        face_.SetInfoText(*text);
    face_.EnableControls();
    face_.FocusList();
    // Stays timed out even if the quibbit appears later, since EndRunning changes outcome_ only
    // while it is kRunning.
    outcome_ = Outcome::kTimedOut;
    if (onTimedOut)
        onTimedOut();
}

void InstallRun::OnFailTimer()
{
    timers_.Kill(TimerId::kDownloadAnimTimer);
    timers_.Kill(TimerId::kInstallFailTimer);
    watch_.updatingInstalled = false;
    outcome_ = Outcome::kFailed;
    // onFailed runs with outcome_ already kFailed but before the controls come back.
    if (onFailed)
        onFailed();
    face_.ShowControl(ControlId::kInstallButton, true);
    ShowInstallCaption();
    face_.EnableControls();
    face_.FocusList();
}

void InstallRun::EndRunning(bool stillOutdated)
{
    watch_.updatingInstalled = false;
    timers_.Kill(TimerId::kInstallAnimTimer);
    timers_.Kill(TimerId::kInstallTimeoutTimer);
    ShowInstallCaption();
    face_.EnableControls();
    face_.FocusList();
    // A run that already failed or timed out keeps that outcome; only a running one becomes
    // installed or still outdated.
    if (outcome_ == Outcome::kRunning)
        outcome_ = stillOutdated ? Outcome::kStillOutdated : Outcome::kInstalled;
}
