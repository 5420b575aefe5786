/*
 * Runs one install on a worker thread. It downloads the installer while a DownloadStatus watches
 * the progress, turns the download result into an info box text, and checks the listed SHA-256. It
 * then starts the installer, under Wine and with Windows-form paths when the file is a Windows
 * program. Every effect on the window goes through InstallPort and every outside action through
 * InstallServices, so both can be replaced. DownloadStarted comes first, and each outcome ends in
 * either InstallerStepDone or Failed.
 */
#include "operations/InstallThread.h"

#include "operations/InstallTexts.h"
#include "platform/Download.h"
#include "platform/FileDigest.h"

#include <QFile>

namespace operations {

QStringList InstallerArguments(const QString& folder, const QString& title)
{
    // The folder and the title are joined with "/", so folder "/home/a/Quibbits" and title "Chess"
    // give "/DIR=/home/a/Quibbits/Chess".
    return {QStringLiteral("/VERYSILENT"), QStringLiteral("/NOCANCEL"),
            QStringLiteral("/DIR=") + folder + QLatin1Char('/') + title, QStringLiteral("/NOICONS"),
            QStringLiteral("/MERGETASKS=!desktopicon")};
}

namespace {
const QString kDirSwitch = QStringLiteral("/DIR=");
} // namespace

QString WindowsPath(const QString& path)
{
    QString windows = path;
    // For example, "/home/a/Chess" becomes "Z:\home\a\Chess".
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("Z:") + windows;
}

QStringList WindowsInstallerArguments(const QStringList& arguments)
{
    QStringList windows = arguments;
    for (QString& argument : windows) {
        // Only arguments that start with "/DIR=" change, each one on its own; all other switches
        // are copied as they are.
        if (argument.startsWith(kDirSwitch))
            argument = kDirSwitch + WindowsPath(argument.mid(kDirSwitch.size()));
    }
    return windows;
}

platform::DownloadOptions InstallerDownloadOptions()
{
    platform::DownloadOptions options;
    options.resumable = true;
    options.flushBeforeReplace = false;
    options.maxBytes = platform::kMaxProgramBytes;
    return options;
}

namespace {

void Failed(InstallPort& port, const char16_t* text)
{
    port.SetInfoText(QString::fromUtf16(text));
    port.Failed();
}

// A Windows installer needs Wine and Zendrel's prefix, made here the first
// time (up to a minute) while the box says so; the install time-out starts
// only with the installer. False, with the box telling why, when Wine
// cannot run it.
bool PrepareWine(const platform::ExecutableInfo& installer, InstallPort& port,
                 const InstallServices& services)
{
    // The box text is saved before the Wine notice, so a successful preparation puts back what the
    // user saw.
    const QString before = port.InfoText();
    // The notice appears only when the prefix is not ready, but prepareWine is called in both
    // cases with the installer's machine.
    if (!services.wineReady())
        port.SetInfoText(QString::fromUtf16(installtext::kPreparingWine));
    const int error = services.prepareWine(installer.machine);
    if (error == 0) {
        port.SetInfoText(before);
        return true;
    }
    // An error code without a text of its own falls back to the generic start-failure line.
    port.SetInfoText(StartFailureText(u"Install: ", error)
                         .value_or(QString::fromUtf16(installtext::kStartFailed)));
    port.Failed();
    return false;
}

void StartInstaller(const InstallJob& job, InstallPort& port, const InstallServices& services)
{
    // This is announced first, also when runInstaller is false, which goes straight on to
    // InstallerStepDone.
    port.DownloadEnded();
    if (job.runInstaller) {
        QStringList arguments = job.installerArguments;
        const platform::ExecutableInfo installer = services.examine(job.localFile);
        if (installer.kind == platform::ExecutableKind::kWindows) {
            if (!PrepareWine(installer, port, services))
                return;
            // The arguments are converted only after Wine is ready.
            arguments = WindowsInstallerArguments(arguments);
        }
        const platform::StartResult started =
            services.start({job.localFile, arguments, QString(), true});
        if (started.ok()) {
            // Keeps at most the first 99 units of the current box text and adds the installing
            // line under it.
            port.SetInfoText(InfoAsRead(port.InfoText()) + QStringLiteral("\r\nInstalling..."));
            port.SetInstallCaption(QStringLiteral("Installing"));
        } else {
            // The generic text is set first and is replaced only when the error code has its own
            // wording.
            port.SetInfoText(QString::fromUtf16(installtext::kStartFailed));
            if (auto text = StartFailureText(u"Install: ", started.error))
                port.SetInfoText(*text);
        }
    }
    // Reached after a failed start as well as a successful one, so the window moves on to watching
    // in both cases; only a Wine failure returns earlier, through Failed.
    port.InstallerStepDone();
}

// The list's checksum, when it gives one, decides whether the download is
// the installer the maker published.
bool MatchesListedChecksum(const InstallJob& job)
{
    // An empty checksum skips the check.
    if (job.installerSha256.isEmpty())
        return true;
    const std::optional<QByteArray> digest = platform::FileSha256Hex(job.localFile);
    // A file that cannot be digested counts as a mismatch. The comparison is exact, so the listed
    // hex must match FileSha256Hex's letter case.
    return digest && QString::fromLatin1(*digest) == job.installerSha256;
}

void TransferStopped(const DownloadStatus& status, InstallPort& port,
                     const InstallServices& services)
{
    port.DownloadEnded();
    // After a user stop the box keeps what Stop left; only a stall gets the transfer-stopped text,
    // and any received byte changes its wording.
    if (!services.control->stopRequested.load())
        port.SetInfoText(TransferStoppedText(status.statusWord, status.progress != 0));
    port.Failed();
}

} // namespace

int InstallThread(const InstallJob& job, InstallPort& port, const InstallServices& services)
{
    // Progress goes through SetProgressText, so the window can drop a report that arrives after
    // Stop.
    DownloadStatus status([&port](const QString& text) { port.SetProgressText(text); },
                          *services.clock, *services.control);
    port.DownloadStarted();
    const platform::DownloadResult result =
        platform::DownloadToFile(job.setupUrl, job.localFile, &status, InstallerDownloadOptions());
    // The update-all prefix is cleared once this download is over, whatever the result, so the
    // next download does not carry it.
    services.control->SetProgressPrefix(QString());
    // Connection, memory, size and disk results return 0; every other result returns 1.
    switch (result) {
    case platform::DownloadResult::kConnectionFailed:
        Failed(port, services.encryptedPagesNotSaved() ? installtext::kBrowserSetting
                                                       : installtext::kFirewall);
        return 0;
    case platform::DownloadResult::kOutOfMemory:
        Failed(port, installtext::kOutOfMemory);
        return 0;
    case platform::DownloadResult::kBodyTooLarge:
        Failed(port, installtext::kTooLarge);
        return 0;
    case platform::DownloadResult::kDiskFull:
        Failed(port, installtext::kDiskFull);
        return 0;
    case platform::DownloadResult::kOk:
        // An OK result with fewer bytes than expected is handled like an aborted transfer.
        if (!status.IsComplete(result)) {
            TransferStopped(status, port, services);
        } else if (!MatchesListedChecksum(job)) {
            // Never left where it could be run later.
            QFile::remove(job.localFile);
            // The Failed helper does not announce the end of the download, so it is announced here
            // first.
            port.DownloadEnded();
            Failed(port, installtext::kChecksumMismatch);
        } else {
            StartInstaller(job, port, services);
        }
        return 1;
    case platform::DownloadResult::kAborted:
        TransferStopped(status, port, services);
        return 1;
    case platform::DownloadResult::kFailed:
        // Nothing else tells the user the installer could not be kept.
        port.SetInfoText(QString::fromUtf16(installtext::kNotSaved));
        port.Failed();
        return 1;
    case platform::DownloadResult::kNotModified: // asked without a condition: never comes
    case platform::DownloadResult::kNotAccepted: // nothing judges an installer's body
    default:
        port.Failed();
        return 1;
    }
}

} // namespace operations
