/*
 * Creates and describes Zendrel's own Wine prefix. Environment builds the variables of each Wine
 * process from this process's environment, replacing Wine's own variables and forcing a UTF-8
 * character type when the locale is not UTF-8. EnsureReady serialises callers with a process-wide
 * mutex and a lock file beside the folder, then, while the three registry files are missing, runs
 * Create up to twice. Each Create moves an existing folder aside and runs wineboot and then
 * wineserver, each bounded in time by RunBounded. PrepareWineFor chains the Wine checks with
 * prefix creation.
 */
#include "platform/WinePrefix.h"

#include "platform/ProgramFolder.h"
#include "platform/StartErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The process environment that Environment copies from.
extern char** environ;

namespace platform {
namespace {

const char* const kReadyFiles[] = {"system.reg", "user.reg", "userdef.reg"};
// The variables every Wine process of ours gets.
constexpr char kWineDebug[] = "WINEDEBUG=-all";
// An empty value disables mscoree and mshtml, so no Mono or Gecko install is offered; "d" disables
// winemenubuilder.
constexpr char kDllOverrides[] = "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d";
constexpr char kUtf8CharacterType[] = "LC_CTYPE=C.UTF-8";
constexpr std::chrono::milliseconds kPollInterval{50};

// Pointers into each item's own buffer, so they stay valid only while `items` lives unchanged; the
// trailing nullptr ends the list as exec-style calls require.
std::vector<char*> PointersTo(QByteArrayList& items)
{
    std::vector<char*> pointers;
    for (QByteArray& item : items)
        pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs a program in its own process group with no standard streams, waiting
// at most `limit`; the whole group is killed when it takes longer. True when
// it exited with 0.
bool RunBounded(QByteArrayList args, QByteArrayList environment, std::chrono::milliseconds limit)
{
    std::vector<char*> argv = PointersTo(args);
    std::vector<char*> envp = PointersTo(environment);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child leader of a new group whose id is its pid, so kill(-pid) below also
    // reaches every process it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int spawned =
        ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        // Polled every 50 ms instead of waited for, so the deadline can be checked between polls.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Holds an exclusive lock on a file beside the prefix: other Zendrels wait.
class FolderLock {
public:
    // O_CREAT makes the lock file on first use, and it is never removed; O_CLOEXEC keeps the
    // descriptor out of spawned Wine processes. flock blocks with no time limit, and closing the
    // descriptor in the destructor releases the lock. When open fails, no lock is held and the
    // caller goes on without one.
    explicit FolderLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

} // namespace

WinePrefix::WinePrefix(QString folder)
    : folder_(std::move(folder))
{
}

WinePrefix WinePrefix::ForProgram()
{
    return WinePrefix(ProgramFilePath(QStringLiteral("wine")));
}

bool WinePrefix::IsReady() const
{
    for (const char* name : kReadyFiles) {
        if (!QFileInfo(folder_ + QLatin1Char('/') + QLatin1String(name)).isFile())
            return false;
    }
    return true;
}

namespace {

bool IsUtf8Locale(const QByteArray& name)
{
    // "en_US.UTF-8" and "de_DE.utf8" match; "C" and "POSIX" do not.
    const QByteArray lower = name.toLower();
    return lower.contains("utf-8") || lower.contains("utf8");
}

// Wine reads file names in the locale's character set; ours are UTF-8, so
// a folder named in another script must not reach it as a C-locale path.
void KeepFileNamesUtf8(QByteArrayList& environment)
{
    QByteArray effective;
    // The first non-empty variable wins, in the precedence POSIX gives them: LC_ALL, then
    // LC_CTYPE, then LANG.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        effective = qgetenv(name);
        if (!effective.isEmpty())
            break;
    }
    if (IsUtf8Locale(effective))
        return;
    // LC_ALL is dropped too, since it would override the LC_CTYPE added next; LANG stays for the
    // other categories.
    environment.removeIf([](const QByteArray& item) {
        return item.startsWith("LC_ALL=") || item.startsWith("LC_CTYPE=");
    });
    environment << kUtf8CharacterType;
}

} // namespace

QByteArrayList WinePrefix::Environment() const
{
    QByteArrayList environment;
    // Wine's own variables are dropped here so the appended values are the only copies; a user's
    // WINEPREFIX never reaches the child.
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray item(*entry);
        if (!item.startsWith("WINEPREFIX=") && !item.startsWith("WINEDEBUG=") &&
            !item.startsWith("WINEDLLOVERRIDES="))
            environment << item;
    }
    environment << QByteArray("WINEPREFIX=") + QFile::encodeName(folder_) << kWineDebug
                << kDllOverrides;
    KeepFileNamesUtf8(environment);
    return environment;
}

void WinePrefix::MoveAside() const
{
    // A dangling link does not count as existing, but it would still block the new folder, so it
    // is moved as well.
    if (!QFileInfo::exists(folder_) && !QFileInfo(folder_).isSymLink())
        return;
    // The current time in milliseconds keeps each moved-aside folder's name distinct; a failed
    // rename is ignored, and wineboot then runs in the old folder.
    const QString aside = folder_ + QStringLiteral(".unfinished-") +
                          QString::number(QDateTime::currentMSecsSinceEpoch());
    QDir().rename(folder_, aside);
}

bool WinePrefix::Create(const WineTools& tools, std::chrono::milliseconds limit) const
{
    MoveAside();
    // Only the parent is made here; wineboot creates the prefix folder itself.
    if (!QDir().mkpath(QFileInfo(folder_).absolutePath()))
        return false;
    const QByteArray wine = QFile::encodeName(tools.wine);
    const bool booted = RunBounded({wine, "wineboot", "-i"}, Environment(), limit);
    // The registry files are written when the server shuts down; after a
    // failure the server of the half-made prefix is stopped instead.
    if (!tools.wineserver.isEmpty())
        RunBounded({QFile::encodeName(tools.wineserver), booted ? "-w" : "-k"}, Environment(),
                   limit);
    // A successful boot alone is not enough: all three registry files must exist as well.
    return booted && IsReady();
}

int WinePrefix::EnsureReady(const WineTools& tools, std::chrono::milliseconds limit) const
{
    // Threads of this process and other Zendrels alike wait here.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // The parent must exist before the lock file can be created beside the folder.
    QDir().mkpath(QFileInfo(folder_).absolutePath());
    const FolderLock folderLock(folder_ + QStringLiteral(".lock"));
    if (IsReady())
        return 0;
    // The second Create runs only after the first fails, and it moves the first attempt's
    // leftovers aside. With the server found, the worst case is two bounded runs per attempt,
    // about four limits in all.
    if (Create(tools, limit) || Create(tools, limit))
        return 0;
    return kStartWinePrefixFailed;
}

} // namespace platform

namespace platform {

int PrepareWineFor(std::uint16_t machine)
{
    // WineProblemFor has already looked for Wine; the search runs again here to get the tools
    // themselves.
    if (const int problem = WineProblemFor(machine))
        return problem;
    const std::optional<WineTools> tools = FindWine();
    if (!tools)
        return kStartNoWine;
    return WinePrefix::ForProgram().EnsureReady(*tools);
}

} // namespace platform
