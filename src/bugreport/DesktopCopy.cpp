/*
 * Copies a file onto the user's desktop under the first free name screenshot1.png, screenshot2.png
 * and so on. DesktopFolder finds the folder by asking xdg-user-dir for DESKTOP, falls back to
 * ~/Desktop, and creates the folder. CopyToDesktop takes that folder, reads the whole source, and
 * creates the target exclusively. It returns the number used, or 0 on any failure.
 */
#include "bugreport/DesktopCopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace bugreport {
namespace {

// Far beyond any real desktop; stops the search in a folder that reports
// every name as taken.
constexpr int kMaxNumber = 100000;
// Bounds both the wait for the tool and the wait after killing it.
constexpr int kToolTimeoutMs = 5000;

// Empty when the tool is missing, times out, exits abnormally or with a non-zero code, or answers
// a relative path or the home folder.
QString XdgDesktop()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
    if (tool.isEmpty())
        return QString();
    QProcess process;
    process.start(tool, {QStringLiteral("DESKTOP")});
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(kToolTimeoutMs);
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    const QString folder = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    // Without a desktop entry the tool answers the home folder itself.
    if (!QDir::isAbsolutePath(folder) || QDir(folder) == QDir::home())
        return QString();
    return folder;
}

// Loops because write may take only part of the bytes, and retries after EINTR. A return of 0
// counts as failure, so the loop cannot spin without progress.
bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// mkpath also succeeds for a folder that already exists; only a folder that cannot be created
// gives an empty result.
QString DesktopFolder()
{
    QString folder = XdgDesktop();
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/Desktop");
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

// O_EXCL makes the free-name test and the creation one step, so a name taken meanwhile just moves
// on to the next number. For example, with screenshot1.png and screenshot2.png present, open fails
// twice with EEXIST and 3 is returned. Any other open error ends the search with 0.
int CopyToDesktop(const QString& file, const QString& folder)
{
    QFile source(file);
    if (folder.isEmpty() || !source.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return 0;
    for (int i = 1; i <= kMaxNumber; ++i) {
        const QByteArray target =
            QFile::encodeName(folder + QStringLiteral("/screenshot%1.png").arg(i));
        const int fd =
            ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return 0;
        }
        const bool written = WriteAll(fd, bytes);
        // A failed close counts as a failed copy, the same as a failed write.
        const bool closed = ::close(fd) == 0;
        if (written && closed)
            return i;
        // A half-written copy would only mislead the user.
        ::unlink(target.constData());
        return 0;
    }
    return 0;
}

} // namespace bugreport
