/*
 * Writes files through locked hidden siblings and clears the ones that a killed process left
 * behind. TemporarySibling creates a uniquely named file beside a target, locks it and records it
 * in a process-wide set, which RemoveOwnTemporaryFiles empties. ReplaceTarget renames the file
 * over the target; otherwise the destructor removes it. WriteFileAtomically writes into such a
 * sibling and fsyncs it before the rename. RemoveStaleTemporaryFiles removes matching names whose
 * lock no process holds.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Nonzero while a test injects a failing write; WriteAll then fails with this value before it
// touches the descriptor.
std::atomic<int> injectedWriteFault{0};

constexpr int kNameAttempts = 100;

bool WriteAll(int fd, QByteArrayView data, int* err)
{
    if (const int fault = injectedWriteFault.load()) {
        *err = fault;
        return false;
    }
    const char* p = data.data();
    qsizetype left = data.size();
    // write may take fewer bytes than asked, so the loop advances by what was taken and retries a
    // call that a signal interrupted.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

struct OwnFiles {
    std::mutex mutex;
    std::set<QByteArray> paths;
};

OwnFiles& Own()
{
    static OwnFiles files;
    return files;
}

// Sixteen hex digits no other process can foresee.
QByteArray RandomPart()
{
    // For example, a value of 0xabc prints as "abc" and is padded to "0000000000000abc", so every
    // random part has sixteen digits.
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

// ".<name>.tmp-<pid>-<n>", ".part-" and ".check-" alike; <n> was a counter
// before it was random.
bool IsTemporaryName(const QString& name)
{
    // ".list.txt.part-4711-00ab" matches; a name without the leading dot, or without the pid and
    // hex digits after the tag, does not.
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.(tmp|part|check)-[0-9]+-[0-9a-f]+$"));
    return pattern.match(name).hasMatch();
}

// The part of a resumable download without its note: the download that
// wrote it never ended.
bool IsNotelessPart(const QDir& folder, const QString& name)
{
    return name.startsWith(u'.') && name.endsWith(u".partial") &&
           !QFileInfo(folder.filePath(name + QStringLiteral("-note"))).isFile();
}

// Removes the plain file at `path` unless some process holds its lock; the
// check that the name still names the locked file keeps a file that was
// renamed meanwhile. `stillStale` is asked again under the lock.
bool RemoveUnlessHeld(const QByteArray& path, const std::function<bool()>& stillStale)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held {};
    struct stat named {};
    // The lock succeeds only when no process holds one. The lstat comparison runs after the lock,
    // so the name is checked against the very file that is locked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino && stillStale())
        removed = ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

TemporarySibling::TemporarySibling(const QByteArray& target, const char* tag)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash >= 0 ? target.left(slash + 1) : QByteArray();
    const QByteArray base = slash >= 0 ? target.mid(slash + 1) : target;
    // For target "/data/list.txt", tag ".tmp-" and pid 812, the prefix is
    // "/data/.list.txt.tmp-812-".
    const QByteArray prefix = dir + '.' + base + tag + QByteArray::number(::getpid()) + '-';
    // Stays EEXIST when every attempt meets an existing name or a file that was removed before the
    // lock.
    error_ = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray path = prefix + RandomPart();
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error_ = errno;
            return;
        }
        // Locked before anything is written. A start that removed the file in
        // the moment before the lock leaves it without a name: take another.
        ::flock(fd, LOCK_EX);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        error_ = 0;
        path_ = path;
        NoteOwnTemporaryFile(path_);
        return;
    }
}

TemporarySibling::~TemporarySibling()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so no start ever finds it unheld.
    ::unlink(path_.constData());
    ::close(fd_);
    ForgetOwnTemporaryFile(path_);
}

int TemporarySibling::ReplaceTarget(const QByteArray& target)
{
    if (fd_ < 0)
        return EBADF;
    // A failed rename leaves the file open and recorded, so the destructor still removes it.
    if (::rename(path_.constData(), target.constData()) != 0)
        return errno;
    ::close(fd_);
    fd_ = -1;
    ForgetOwnTemporaryFile(path_);
    return 0;
}

void NoteOwnTemporaryFile(const QByteArray& path)
{
    OwnFiles& own = Own();
    std::lock_guard lock(own.mutex);
    own.paths.insert(path);
}

void ForgetOwnTemporaryFile(const QByteArray& path)
{
    OwnFiles& own = Own();
    std::lock_guard lock(own.mutex);
    own.paths.erase(path);
}

void RemoveOwnTemporaryFiles()
{
    OwnFiles& own = Own();
    std::lock_guard lock(own.mutex);
    // Unlinks without taking locks. A failure on one path does not stop the rest, and the set is
    // emptied either way.
    for (const QByteArray& path : own.paths)
        ::unlink(path.constData());
    own.paths.clear();
}

int RemoveStaleTemporaryFiles(const QString& folder)
{
    const QDir dir(folder);
    int removed = 0;
    // QDir::Hidden is needed because every name looked for begins with a dot.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        if (IsTemporaryName(name))
            removed += RemoveUnlessHeld(path, [] { return true; }) ? 1 : 0;
        else if (IsNotelessPart(dir, name))
            removed += RemoveUnlessHeld(path, [&] { return IsNotelessPart(dir, name); }) ? 1 : 0;
    }
    return removed;
}

int InjectedWriteFault()
{
    return injectedWriteFault.load();
}

void SetWriteFaultForTesting(int err)
{
    injectedWriteFault.store(err);
}

bool WriteFileAtomically(const QString& path, QByteArrayView data, int* error, LinkAtPath atLink)
{
    // A local takes the error when the caller passed no pointer, so the steps below can always
    // store into err.
    int dummy = 0;
    int* err = error ? error : &dummy;
    *err = 0;
    const QFileInfo info(path);
    // Follow changes nothing unless the path is a link. When it is, the temporary file sits beside
    // the file the link names, so the rename replaces that file and keeps the link.
    const bool follow = atLink == LinkAtPath::Follow && info.isSymLink();
    const QByteArray target = QFile::encodeName(follow ? info.symLinkTarget() : path);
    TemporarySibling temp(target, ".tmp-");
    if (!temp.IsOpen()) {
        *err = temp.Error();
        return false;
    }

    // Keep the permissions the user gave the old file.
    struct stat old {};
    // lstat does not see through a link, so with Replace a link at the path gives no mode, and the
    // new file keeps its creation mode of 0666 less the umask.
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(temp.Fd(), old.st_mode & 07777);

    // Each early return leaves temp to its destructor, which unlinks the unfinished file; the
    // target is untouched.
    if (!WriteAll(temp.Fd(), data, err))
        return false;
    if (::fsync(temp.Fd()) != 0) {
        *err = errno;
        return false;
    }
    *err = temp.ReplaceTarget(target);
    return *err == 0;
}

bool RemoveFileIfExists(const QString& path, int* error)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) {
        if (error)
            *error = 0;
        return true;
    }
    if (error)
        *error = errno;
    return false;
}

} // namespace platform
