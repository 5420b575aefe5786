// A Windows quibbit's install through Zendrel's install worker (download,
// Wine, the silent installer) against the same installer run with wine by
// hand, both over a prefix made beforehand. Prints JSON: seconds of each.
// Usage: bench_wine_install <installer URL> <local installer copy> <title> <exe name>
#include "operations/InstallThread.h"
#include "platform/ExecutableKind.h"
#include "platform/WinePrefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

// Two minutes: it bounds both the wait for wine to exit and the polling for the finished install,
// and a run that exceeds it is reported as -1 seconds.
constexpr int kInstallLimitMs = 120000;
// The polling interval, so each measured time is late by at most about 5 ms plus one pgrep run.
constexpr int kPollMs = 5;

// Keeps only the info text and ignores every progress notification, because the bench measures
// elapsed time alone.
class Port final : public operations::InstallPort {
public:
    void SetInfoText(const QString& text) override { info_ = text; }
    QString InfoText() override { return info_; }
    void SetInstallCaption(const QString&) override {}
    void DownloadStarted() override {}
    void DownloadEnded() override {}
    void InstallerStepDone() override {}
    void Failed() override {}

private:
    QString info_;
};

// pgrep -f matches the regex against full command lines, so it finds either copied installer
// (ZNSetup.exe or ByHandSetup.exe); exit code 0 means at least one process matched.
bool InstallerRunning()
{
    QProcess pgrep;
    pgrep.setStandardOutputFile(QProcess::nullDevice());
    pgrep.start(QStringLiteral("pgrep"),
                {QStringLiteral("-f"), QStringLiteral("(ZN|ByHand)Setup\\.exe")});
    pgrep.waitForFinished();
    return pgrep.exitCode() == 0;
}

// The installer writes its uninstaller first and the quibbit last: the
// install is done once the quibbit is there and no installer runs any more.
bool WaitForInstalled(const QString& exe, const QElapsedTimer& clock)
{
    // A missing quibbit file has size 0, so both conditions must hold on the same poll before the
    // install counts as done.
    while (clock.elapsed() < kInstallLimitMs) {
        if (QFileInfo(exe).size() > 0 && !InstallerRunning())
            return true;
        QThread::msleep(kPollMs);
    }
    return false;
}

// Installs into folder/z with the clock started before the worker, so the download is part of the
// measured time.
double ThroughZendrel(const QString& url, const QString& folder, const QString& title,
                      const QString& exeName)
{
    operations::InstallJob job;
    job.setupUrl = url;
    job.localFile = QDir(folder).filePath(QStringLiteral("ZNSetup.exe"));
    job.installerArguments = operations::InstallerArguments(folder + QStringLiteral("/z"), title);
    Port port;
    QElapsedTimer clock;
    clock.start();
    // Any result other than 1 counts as a failed run.
    if (operations::InstallThread(job, port) != 1)
        return -1;
    // Milliseconds to seconds, e.g. 12345 ms gives 12.345.
    return WaitForInstalled(folder + QStringLiteral("/z/") + title + u'/' + exeName, clock)
               ? clock.elapsed() / 1000.0
               : -1;
}

double ByHand(const QString& installer, const QString& folder, const QString& title,
              const QString& exeName)
{
    // This name matches the pgrep pattern, so InstallerRunning sees the hand-run installer too.
    const QString copy = QDir(folder).filePath(QStringLiteral("ByHandSetup.exe"));
    QFile::copy(installer, copy);
    QProcess wine;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each entry has the form NAME=value and is split at its first '=', e.g. WINEPREFIX=/p gives
    // the key WINEPREFIX and the value /p.
    for (const QByteArray& item : platform::WinePrefix::ForProgram().Environment()) {
        const qsizetype eq = item.indexOf('=');
        env.insert(QString::fromUtf8(item.left(eq)), QString::fromUtf8(item.mid(eq + 1)));
    }
    wine.setProcessEnvironment(env);
    const QStringList arguments = operations::WindowsInstallerArguments(
        operations::InstallerArguments(folder + QStringLiteral("/h"), title));
    QElapsedTimer clock;
    clock.start();
    wine.start(QStringLiteral("wine"), QStringList{copy} + arguments);
    // wine exiting is not enough on its own: the wait below still needs the quibbit file present
    // and no installer running.
    if (!wine.waitForFinished(kInstallLimitMs))
        return -1;
    return WaitForInstalled(folder + QStringLiteral("/h/") + title + u'/' + exeName, clock)
               ? clock.elapsed() / 1000.0
               : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_wine_install URL INSTALLER TITLE EXE\n");
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString installer = QString::fromLocal8Bit(argv[2]);
    const QString title = QString::fromLocal8Bit(argv[3]);
    const QString exe = QString::fromLocal8Bit(argv[4]);
    QElapsedTimer prefixClock;
    prefixClock.start();
    // The prefix is built once, before both runs, and its time is reported separately, so neither
    // run pays for it.
    if (platform::PrepareWineFor(platform::kMachineI386) != 0) {
        std::fprintf(stderr, "Wine cannot run 32-bit installers here\n");
        return 1;
    }
    const double prefix = prefixClock.elapsed() / 1000.0;
    // Both runs share this directory; the h and z subfolders keep their installs apart.
    QTemporaryDir work;
    const double hand = ByHand(installer, work.path(), title, exe);
    const double ours = ThroughZendrel(url, work.path(), title, exe);
    std::printf("{\"prefix\": %.3f, \"by_hand\": %.3f, \"zendrel\": %.3f}\n", prefix, hand, ours);
    // The exit code is 1 when either run failed or timed out.
    return hand < 0 || ours < 0 ? 1 : 0;
}
