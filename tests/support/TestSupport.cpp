/*
 * Helpers for tests: temporary folders other users can enter, reading and writing files,
 * repeatable pseudo-random bytes, running a child process with a timeout, and preparing built
 * programs to run as user 65534 through setpriv. ProgramForNobody keeps its copies in one
 * TempFolder made on first call and kept for the rest of the test program, with folders and files
 * set readable and runnable by everyone, so a child that has dropped its privileges can still
 * reach them.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

// Sets mode 0755, because QTemporaryDir creates the folder for its owner only.
TempFolder::TempFolder()
{
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
}

void TempFolder::Write(const QString& name, const QByteArray& bytes) const
{
    // A failed write ends only WriteFile, through gtest's ASSERT, not the calling test.
    WriteFile(File(name), bytes);
}

QByteArray TempFolder::Read(const QString& name) const
{
    return ReadFile(File(name));
}

QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // Unsigned arithmetic wraps modulo 2^32. The seed is mixed in first so neighbouring seeds
    // start far apart, and each byte is the top 8 bits of the 32-bit state after one step.
    quint32 x = static_cast<quint32>(seed) * 2654435761u + 1u;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString BuiltProgram(const QString& name)
{
    // With ZENDREL_BIN_DIR unset, the path is "/" plus the name.
    return qEnvironmentVariable("ZENDREL_BIN_DIR") + QLatin1Char('/') + name;
}

RunResult Run(const QString& program, const QStringList& args, int timeoutMs)
{
    RunResult r;
    QProcess p;
    p.start(program, args);
    // A program that cannot start leaves exitCode at -1, with Qt's error text in err.
    if (!p.waitForStarted(timeoutMs)) {
        r.err = p.errorString().toUtf8();
        return r;
    }
    // Closing standard input lets a program that reads it see end of input rather than wait out
    // the timeout.
    p.closeWriteChannel();
    // The same timeout applies again here, so a run can take up to twice timeoutMs; on timeout the
    // output is dropped and err says so.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    // A crash also reports -1, like a program that never started.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QStringList AsNobody()
{
    // "--" ends setpriv's options, so the program's own arguments after it are not taken as
    // setpriv's.
    return {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

namespace {

// rwxr-xr-x: the owner writes, everyone reads and runs.
constexpr QFileDevice::Permissions kEveryoneRuns =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

bool CopyRunnable(const QString& from, const QString& to)
{
    // A file already there is not copied again, so later calls reuse it, but its permissions are
    // set each time.
    return (QFile::exists(to) || QFile::copy(from, to)) && QFile::setPermissions(to, kEveryoneRuns);
}

} // namespace

QString ProgramForNobody(const QString& program)
{
    // The programs find the libraries through RUNPATH $ORIGIN/../lib and
    // $ORIGIN/../lib/zendrel (the program's own).
    static const TempFolder copies;
    const QDir target(copies.Path());
    const QFileInfo source(program);
    // For program /b/bin/tool, the shared libraries come from /b/bin/../bin, /b/bin/../lib and
    // /b/bin/../lib/zendrel, each copied into the same subfolder of the copies.
    for (const QString& sub :
         {QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("lib/zendrel")}) {
        // Any folder or copy that fails makes the whole result empty.
        if (!target.mkpath(sub) || !QFile::setPermissions(target.filePath(sub), kEveryoneRuns))
            return QString();
        const QDir libraries(source.absolutePath() + QStringLiteral("/../") + sub);
        for (const QFileInfo& library :
             libraries.entryInfoList({QStringLiteral("*.so*")}, QDir::Files)) {
            if (!CopyRunnable(library.absoluteFilePath(),
                              target.filePath(sub + u'/' + library.fileName())))
                return QString();
        }
    }
    const QString copy = target.filePath(QStringLiteral("bin/") + source.fileName());
    return CopyRunnable(source.absoluteFilePath(), copy) ? copy : QString();
}

std::optional<qint64> FreeSpace(const QString& folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return std::nullopt;
    // Blocks free to unprivileged users (f_bavail) times the fragment size.
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

bool CanDropPrivileges()
{
    // Needs root and setpriv on PATH.
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

} // namespace testsupport
