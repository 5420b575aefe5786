/*
 * Computes the zlib CRC-32 of a whole file by reading it in 256 KiB blocks, and keeps a
 * process-wide cache keyed by the path's encoded bytes. CachedFileCrc32 stamps the file with stat
 * first, then under the cache mutex answers from an entry whose stamp matches. Otherwise it reads
 * the file with FileCrc32 and stores the result only if a second stamp equals the first. The hit
 * counter is atomic so it can be read without the mutex.
 */
#include "catalogue/FileCrc32.h"

#include "platform/ErrorCodes.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

int FileCrc32(const QString& path, std::uint32_t& crc)
{
    crc = 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return platform::WinErrorFromErrno(errno);
    struct stat st {};
    // A directory opens read-only here but its read fails, which would end the loop and report
    // success with CRC 0, so it is turned away first.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return platform::kErrorAccessDenied;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Large reads keep the system-call count low; zlib's crc32 does the folding.
    constexpr size_t kBlock = 256 * 1024;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
    uLong value = ::crc32(0L, Z_NULL, 0);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kBlock);
        // An interrupted read is retried rather than taken for the end of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        value = ::crc32(value, buffer.get(), static_cast<uInt>(n));
    }
    ::close(fd);
    crc = static_cast<std::uint32_t>(value);
    return 0;
}

namespace {

// What identifies one version of a file's contents.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    // The change time moves on any rewrite, even one that sets the modification time back to its
    // old value.
    timespec changed{};

    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// stat follows links; a missing path or one that is not a regular file gives nullopt, so it is
// neither answered from the cache nor stored in it.
std::optional<FileStamp> StampOf(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct CrcCache {
    QMutex mutex;
    QHash<QByteArray, std::pair<FileStamp, std::uint32_t>> entries;
    std::atomic<std::uint64_t> hits{0};
};

CrcCache& Cache()
{
    // A function-local static is built once, on first use, even when several threads call at once.
    static CrcCache cache;
    return cache;
}

} // namespace

int CachedFileCrc32(const QString& path, std::uint32_t& crc)
{
    const QByteArray name = QFile::encodeName(path);
    const std::optional<FileStamp> before = StampOf(name);
    CrcCache& cache = Cache();
    if (before) {
        QMutexLocker lock(&cache.mutex);
        const auto it = cache.entries.constFind(name);
        if (it != cache.entries.cend() && it->first == *before) {
            crc = it->second;
            cache.hits.fetch_add(1);
            return 0;
        }
    }
    // The mutex is not held while reading, so a long read does not block other lookups; two
    // threads may both read the same file and store equal entries.
    const int result = FileCrc32(path, crc);
    // Kept only when the file did not change while it was read.
    if (result == 0 && before && StampOf(name) == before) {
        QMutexLocker lock(&cache.mutex);
        cache.entries.insert(name, {*before, crc});
    }
    return result;
}

std::uint64_t Crc32CacheHits()
{
    return Cache().hits.load();
}

QString Crc32Text(std::uint32_t crc)
{
    // Width 8, base 16, padded with '0', and arg writes lower-case digits: 0x1A2B gives
    // "0x00001a2b".
    return QStringLiteral("0x%1").arg(crc, 8, 16, QLatin1Char('0'));
}
