/*
 * Starts a program detached, choosing how from the file's bytes. StartDetached may first add
 * execute bits, classifies the file, refuses damaged or unrecognised ones with a start error code,
 * and sends Windows programs to StartThroughWine and the rest to StartNative. Both fill a Launch
 * and call Spawn, which forks twice: the middle child forks the grandchild, sends its pid through
 * one pipe and exits. The grandchild resets signals, streams and descriptors, then writes errno to
 * a close-on-exec error pipe only when chdir or exec fails. The parent reaps the middle child and
 * reads both pipes to tell success from failure.
 */
#include "platform/FileStart.h"

#include "platform/ErrorCodes.h"
#include "platform/ExecutableKind.h"
#include "platform/StartErrors.h"
#include "platform/WinePrefix.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Reads exactly `size` bytes; false on end of file first.
bool ReadFull(int fd, void* buffer, size_t size)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file: the writer closed its end before sending the whole value.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Errors are dropped; callers are child processes that exit right after writing.
void WriteFull(int fd, const void* buffer, size_t size)
{
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// Closes every descriptor above the standard streams except `keep`, so the
// program holds none of our files or sockets that lack close-on-exec.
void CloseOtherDescriptors(int keep, int fallbackLimit)
{
    // Closes the ranges on either side of keep, skipping the lower one when it is empty; with keep
    // 7 it closes 3 to 6 and 8 upward.
    const bool closed = (keep <= 3 || ::close_range(3, static_cast<unsigned>(keep) - 1, 0) == 0) &&
                        ::close_range(static_cast<unsigned>(keep) + 1, ~0u, 0) == 0;
    if (closed)
        return;
    // When close_range fails, each number below the limit is closed one by one.
    for (int fd = 3; fd < fallbackLimit; ++fd) {
        if (fd != keep)
            ::close(fd);
    }
}

// Runs in the grandchild: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(const char* program, char* const* argv, char* const* envp,
                            const char* folder, int errFd, int fdLimit)
{
    // Keep the error pipe clear of the standard streams replaced below.
    if (errFd <= 2) {
        // The copy keeps close-on-exec, so a successful exec closes it and the parent reads end of
        // file.
        const int moved = ::fcntl(errFd, F_DUPFD_CLOEXEC, 3);
        if (moved >= 0)
            errFd = moved;
    }
    ::setsid();
    // A forked child inherits the blocked-signal mask and exec keeps ignored dispositions, so both
    // are reset for the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        ::signal(sig, SIG_DFL);
    // If /dev/null cannot be opened the standard streams stay as inherited.
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        // devNull may itself be 0, 1 or 2 when one of those was closed, and then it must stay
        // open.
        if (devNull > 2)
            ::close(devNull);
    }
    CloseOtherDescriptors(errFd, fdLimit);
    // A chdir failure travels through the same pipe as an exec failure, with exit status 127.
    if (folder && ::chdir(folder) != 0) {
        const int err = errno;
        WriteFull(errFd, &err, sizeof err);
        ::_exit(127);
    }
    // A null envp means the inherited environment; neither execve nor execv searches PATH, so
    // program is used as a path.
    if (envp)
        ::execve(program, argv, envp);
    else
        ::execv(program, argv);
    // Reached only when exec failed; the parent takes this errno as the reason.
    const int err = errno;
    WriteFull(errFd, &err, sizeof err);
    ::_exit(127);
}

} // namespace

// Shifting the read bits right by two turns each into the execute bit of the same class: 0644
// becomes 0755 and 0600 becomes 0700, with the special bits kept through the 07777 mask.
bool MakeExecutable(const QString& path, int* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 ||
        ::chmod(name.constData(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2)) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    return true;
}

namespace {

// The program, its argument vector and environment (null: ours), built
// before fork as the children may not allocate.
struct Launch {
    QByteArray program;
    // Empty leaves the child in the caller's working folder.
    QByteArray folder;
    std::vector<QByteArray> args;
    QByteArrayList environment;
    // When false, environment is ignored and the child inherits ours.
    bool ownEnvironment = false;
};

// Builds a null-terminated array pointing into each item's own buffer; items must outlive the
// pointers and stay unchanged.
std::vector<char*> PointersTo(std::vector<QByteArray>& items)
{
    std::vector<char*> pointers;
    for (QByteArray& item : items)
        pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

StartResult Spawn(Launch& launch)
{
    StartResult result;
    std::vector<char*> argv = PointersTo(launch.args);
    // Copied into a vector so PointersTo gets writable buffers, while still before the fork.
    std::vector<QByteArray> environment(launch.environment.begin(), launch.environment.end());
    std::vector<char*> envp = PointersTo(environment);
    const QByteArray& program = launch.program;
    const QByteArray& folder = launch.folder;

    // Bound for the descriptor sweep where close_range is missing (old kernels).
    int fdLimit = 65536;
    rlimit limit{};
    // The sweep goes no higher than the soft descriptor limit when that is below 65536.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(fdLimit))
        fdLimit = static_cast<int>(limit.rlim_cur);

    int errPipe[2];
    int pidPipe[2];
    // Close-on-exec lets the grandchild's successful exec close the error pipe's write end, which
    // is how the parent learns it succeeded.
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.error = WinErrorFromErrno(errno);
        return result;
    }
    if (::pipe2(pidPipe, O_CLOEXEC) != 0) {
        result.error = WinErrorFromErrno(errno);
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        return result;
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        // The middle child exits at once, so the program is re-parented and
        // never becomes our zombie.
        ::close(errPipe[0]);
        ::close(pidPipe[0]);
        const pid_t child = ::fork();
        if (child == 0)
            ExecChild(program.constData(), argv.data(),
                      launch.ownEnvironment ? envp.data() : nullptr,
                      folder.isEmpty() ? nullptr : folder.constData(), errPipe[1], fdLimit);
        // Sends the grandchild's pid, or -1 when that fork failed.
        WriteFull(pidPipe[1], &child, sizeof child);
        ::_exit(child < 0 ? 1 : 0);
    }
    ::close(errPipe[1]);
    ::close(pidPipe[1]);
    if (middle < 0) {
        result.error = WinErrorFromErrno(errno);
    } else {
        // The parent has already closed both write ends, so each read below ends once the
        // children's copies are gone rather than blocking.
        int status = 0;
        // Reaps the middle child, which exits at once, retrying when a signal interrupts the wait.
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        pid_t child = -1;
        int childErr = 0;
        // A missing or negative pid means the second fork failed; its errno is not passed back, so
        // EAGAIN stands in. A whole int on the error pipe means chdir or exec failed; end of file
        // means exec succeeded.
        if (!ReadFull(pidPipe[0], &child, sizeof child) || child < 0)
            result.error = WinErrorFromErrno(EAGAIN);
        else if (ReadFull(errPipe[0], &childErr, sizeof childErr))
            result.error = WinErrorFromErrno(childErr);
        else
            result.pid = child;
    }
    ::close(errPipe[0]);
    ::close(pidPipe[0]);
    return result;
}

StartResult StartNative(const StartRequest& request)
{
    Launch launch;
    launch.program = QFile::encodeName(request.program);
    launch.folder = QFile::encodeName(request.workingFolder);
    // argv[0] is programName when one is given, otherwise the encoded path.
    launch.args.push_back(request.programName.isEmpty() ? launch.program
                                                        : request.programName.toLocal8Bit());
    for (const QString& a : request.arguments)
        launch.args.push_back(a.toLocal8Bit());
    return Spawn(launch);
}

StartResult Refused(int error)
{
    StartResult result;
    result.error = error;
    return result;
}

// Wine runs the program from its own folder unless told otherwise, in
// Zendrel's prefix, made first when needed.
StartResult StartThroughWine(const StartRequest& request, std::uint16_t machine)
{
    // A nonzero code from PrepareWineFor refuses the start before Wine is looked up.
    if (const int problem = PrepareWineFor(machine))
        return Refused(problem);
    const std::optional<WineTools> tools = FindWine();
    if (!tools)
        return Refused(kStartNoWine);
    const WinePrefix prefix = WinePrefix::ForProgram();
    Launch launch;
    launch.program = QFile::encodeName(tools->wine);
    // Without a working folder the program's own folder is used.
    launch.folder = QFile::encodeName(request.workingFolder.isEmpty()
                                          ? QFileInfo(request.program).absolutePath()
                                          : request.workingFolder);
    // Wine gets the absolute path, since the child changes folder before exec.
    launch.args = {launch.program,
                   QFile::encodeName(QFileInfo(request.program).absoluteFilePath())};
    for (const QString& a : request.arguments)
        launch.args.push_back(a.toLocal8Bit());
    // The child receives exactly the list Environment() returns.
    launch.environment = prefix.Environment();
    launch.ownEnvironment = true;
    return Spawn(launch);
}

} // namespace

StartResult StartDetached(const StartRequest& request)
{
    if (request.makeExecutable) {
        int err = 0;
        // An errno from the mode change becomes the result's system error code.
        if (!MakeExecutable(request.program, &err))
            return Refused(WinErrorFromErrno(err));
    }
    const ExecutableInfo info = ExamineExecutable(request.program);
    // All seven kinds are listed, so no default is needed; kNative and kUnreadable leave the
    // switch.
    switch (info.kind) {
    case ExecutableKind::kWindows:
        return StartThroughWine(request, info.machine);
    case ExecutableKind::kUnknown:
        return Refused(kStartNotAProgram);
    case ExecutableKind::kCutShort:
        return Refused(kStartCutShort);
    case ExecutableKind::kHeaderPastEnd:
        return Refused(kStartHeaderPastEnd);
    case ExecutableKind::kUnknownMachine:
        return Refused(kStartUnknownMachine);
    case ExecutableKind::kNative:
    case ExecutableKind::kUnreadable:
        break;
    }
    // Whatever cannot be read is left to exec, which tells why.
    return StartNative(request);
}

} // namespace platform
