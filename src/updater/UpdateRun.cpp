#include "updater/UpdateRun.h"

#include "platform/AtomicFile.h"
#include "platform/FileDigest.h"
#include "platform/FileStart.h"
#include "platform/Periods.h"
#include "platform/ProgramFolder.h"
#include "updater/CompletionWatch.h"
#include "updater/UpdaterTexts.h"
#include "updater/UpdaterWindows.h"
#include "updater/VersionCheck.h"
#include "updater/WindowThread.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace updater {
namespace {

constexpr char kSetupName[] = "Setup.exe";
// How long an ending status text stays before it is cleared.
constexpr int kStatusShowMs = 2000;
// Cancel ends the process once the download has let go of its files; should
// that take longer than this, it ends regardless.
constexpr int kCancelGraceMs = 3000;

QString Wide(const QByteArray& text)
{
    return QString::fromLocal8Bit(text);
}

void ShowStatus(platform::WindowChannel& window, const Settings& settings, const QByteArray& text)
{
    if (settings.statusControlId == 0)
        return;
    window.Run([&] {
        QWidget* owner = settings.owner.data();
        QWidget* control =
            owner ? owner->findChild<QWidget*>(QString::number(settings.statusControlId)) : nullptr;
        if (!control)
            return;
        const bool hasText = control->metaObject()->indexOfProperty("text") >= 0;
        control->setProperty(hasText ? "text" : "plainText", Wide(text));
    });
}

void ShowError(platform::WindowChannel& window, const Settings& settings, const char* message)
{
    window.Run([&] {
        QMessageBox box(QMessageBox::Critical, QLatin1String(text::kErrorTitle),
                        QLatin1String(message), QMessageBox::Ok, settings.owner.data());
        box.exec();
    });
}

bool AskQuestion(platform::WindowChannel& window, const Settings& settings,
                 const QByteArray& message)
{
    bool yes = false;
    window.Run([&] {
        QuestionWindow question(Wide(message), settings.owner.data());
        yes = question.exec() == kYes;
    });
    return yes;
}

[[noreturn]] void Quit(int code)
{
    // Transfers still running leave nothing behind.
    platform::RemoveOwnTemporaryFiles();
    std::fflush(nullptr);
    ::_exit(code);
}

// Ends the process after the owner window has closed and written its files.
[[noreturn]] void EndProcess(platform::WindowChannel& window, const Settings& settings, int code)
{
    window.Run([&] {
        if (QWidget* owner = settings.owner.data())
            owner->close();
        Quit(code);
    });
    Quit(code);
}

platform::DownloadResult Download(const QString& url, const QString& target, CompletionWatch* watch)
{
    platform::DownloadOptions options;
    options.maxBytes = platform::kMaxProgramBytes;
    if (!OnWindowThread())
        return platform::DownloadToFile(url, target, watch, options);
    // The window thread keeps serving the download window meanwhile.
    platform::DownloadResult result = platform::DownloadResult::kFailed;
    QEventLoop loop;
    std::thread transfer([&] {
        result = platform::DownloadToFile(url, target, watch, options);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    transfer.join();
    return result;
}

// Downloads the setup into the program folder, starts it when it is complete
// (and has the checksum the version file gave, if any) and asks the owner
// window to close. Returns when the setup started or was refused.
void DownloadAndStartSetup(platform::WindowChannel& channel, const Settings& settings,
                           const QByteArray& setupSha256)
{
    const QString folder = platform::ProgramFolder();
    const QString setupPath = folder + QLatin1Char('/') + QLatin1String(kSetupName);
    CompletionWatch watch;
    DownloadWindow* window = nullptr;
    channel.Run([&] {
        window = new DownloadWindow([&watch, &window] {
            watch.Cancel();
            window->hide();
            QTimer::singleShot(kCancelGraceMs, window, [] { Quit(0); });
        });
        window->show();
    });
    const platform::DownloadResult result =
        Download(Wide(settings.mainSetupUrl), setupPath, &watch);
    channel.Run([&] { delete window; });
    if (watch.Cancelled())
        EndProcess(channel, settings, 0);
    if (result != platform::DownloadResult::kOk || !watch.Complete()) {
        ShowError(channel, settings,
                  result == platform::DownloadResult::kBodyTooLarge ? text::kSetupTooLarge
                  : result == platform::DownloadResult::kDiskFull   ? text::kSetupDiskFull
                                                                    : text::kDownloadFailed);
        EndProcess(channel, settings, 1);
    }
    if (!setupSha256.isEmpty() && platform::FileSha256Hex(setupPath) != setupSha256) {
        // Not what the maker published: never left where it could be run.
        platform::RemoveFileIfExists(setupPath);
        ShowError(channel, settings, text::kSetupChecksumMismatch);
        return;
    }
    platform::StartRequest request;
    request.program = setupPath;
    request.programName = QLatin1String(kSetupName);
    request.workingFolder = folder;
    request.makeExecutable = true;
    platform::StartDetached(request);
    channel.Post([owner = settings.owner] {
        if (owner)
            owner->close();
    });
}

// One run with the settings it started with.
int RunSteps(platform::WindowChannel& window, const Settings& settings)
{
    const QByteArray& name = settings.appName;
    ShowStatus(window, settings, text::Searching(name));
    QByteArray setupSha256;
    const int result = IsUptodateWith(settings, window, &setupSha256);
    if (result == kVersionDiffers) {
        if (!AskQuestion(window, settings, text::Found(name))) {
            ShowStatus(window, settings, QByteArray());
            return kVersionDiffers;
        }
        ShowStatus(window, settings, text::Downloading(name));
        DownloadAndStartSetup(window, settings, setupSha256);
        return kVersionDiffers;
    }
    ShowStatus(window, settings,
               result == kUpToDate ? text::UpToDate(name) : QByteArray(text::kConnectError));
    // The last text stays a moment where there is a place that shows it.
    if (settings.statusControlId != 0) {
        Pause(platform::PeriodMs(u"updatestatus", kStatusShowMs));
        ShowStatus(window, settings, QByteArray());
    }
    return result;
}

} // namespace

int IsUptodateWith(const Settings& settings, platform::WindowChannel& window,
                   QByteArray* setupSha256)
{
    platform::DownloadResult download = platform::DownloadResult::kOk;
    const int result = CheckVersion(Wide(settings.versionFileUrl), platform::ProgramFolder(),
                                    settings.version, setupSha256, &download);
    if (result == kVersionDownloadFailed && Interactive())
        ShowError(window, settings,
                  download == platform::DownloadResult::kBodyTooLarge ? text::kVersionFileTooLarge
                                                                      : text::kCheckFailed);
    return result;
}

int RunCheck(bool interactive)
{
    SetInteractive(interactive);
    const int result = RunSteps(*OpenWindowChannel(), CurrentSettings());
    // Outside a check, isUptodate reports failures without a box.
    SetInteractive(false);
    return result;
}

} // namespace updater
