#pragma once

#include "operations/DownloadStatus.h"
#include "platform/ExecutableKind.h"
#include "platform/FileStart.h"
#include "platform/WinePrefix.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace operations {

// One install, as the window hands it to the worker.
struct InstallJob {
    QString setupUrl;
    QString localFile;              // "ZNSetup.exe" in the program folder
    bool runInstaller = true;       // false: download only ("donotinstall")
    QStringList installerArguments; // the silent-install switches
    bool updatingInstalled = false;
    // When set, the downloaded installer must have this SHA-256 (lower-case
    // hex) or it is not run.
    QString installerSha256;
};

// The window as the install worker may use it; every call runs on the
// window's thread and has taken effect when it returns. The worker reports
// what happened; the window decides what follows (its timers, its buttons).
class InstallPort {
public:
    virtual ~InstallPort() = default;
    virtual void SetInfoText(const QString& text) = 0;
    // A download progress text: dropped once the user has asked to stop, so
    // a report already on its way cannot refill the box Stop emptied.
    virtual void SetProgressText(const QString& text) { SetInfoText(text); }
    virtual QString InfoText() = 0;
    // Sets the Install button's caption and the pictures that go with it.
    virtual void SetInstallCaption(const QString& caption) = 0;
    // The installer's download began.
    virtual void DownloadStarted() = 0;
    // The download is over, whatever its outcome.
    virtual void DownloadEnded() = 0;
    // The installer was started, or did not need to be, or failed to start
    // (the box says so): from here on the window watches for the quibbit.
    virtual void InstallerStepDone() = 0;
    // The install cannot go on; the box says why.
    virtual void Failed() = 0;
};

// What the install relies on besides the window; tests replace parts.
struct InstallServices {
    // The browser setting that refuses to keep encrypted pages; no such
    // setting exists here, so it reads as off.
    std::function<bool()> encryptedPagesNotSaved = [] { return false; };
    std::function<platform::StartResult(const platform::StartRequest&)> start =
        platform::StartDetached;
    // What the downloaded installer is, and making Wine ready for a Windows
    // one (0, or a StartErrors.h code); asked only when it is not ready yet.
    std::function<platform::ExecutableInfo(const QString&)> examine = platform::ExamineExecutable;
    std::function<bool()> wineReady = [] { return platform::WinePrefix::ForProgram().IsReady(); };
    std::function<int(std::uint16_t)> prepareWine = platform::PrepareWineFor;
    const platform::Clock* clock = &platform::DefaultClock();
    TransferControl* control = &SharedTransferControl();
};

// How installers are downloaded: a later attempt continues one that stopped
// early, and the file is not forced to disk before it replaces the last one,
// as every install downloads it afresh and an old one is never run again.
// At most kMaxProgramBytes, and never more than the free space.
platform::DownloadOptions InstallerDownloadOptions();

// The silent-install switches for a quibbit going into folder/title.
QStringList InstallerArguments(const QString& folder, const QString& title);

// A Linux path as a Windows program under Wine sees it: Wine's drive Z: is
// the root, so "Z:" and the absolute path with "\" for "/".
QString WindowsPath(const QString& path);

// The switches for a Windows installer: "/DIR=" given its folder's Windows
// form; the others unchanged.
QStringList WindowsInstallerArguments(const QStringList& arguments);

// Downloads the installer with progress and starts it, or reports why not.
// Returns 1 after the installer step, a stopped transfer or an unlisted
// result, 0 otherwise.
int InstallThread(const InstallJob& job, InstallPort& port,
                  const InstallServices& services = InstallServices());

} // namespace operations
