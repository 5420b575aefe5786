/*
 * Checks the CRC-32 helpers. FileCrc32 writes a file's checksum to an out parameter and returns 0
 * or an error code. CachedFileCrc32 does the same but answers from a cache when the file seems
 * unchanged, and Crc32CacheHits counts those answers. Crc32Text formats a value. Results are
 * compared with known values and with ReferenceCrc, a separate table-driven computation of the
 * same reflected CRC.
 */
#include "catalogue/FileCrc32.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::TempFolder;

// The reflected table loop, written independently of the code under test.
std::uint32_t ReferenceCrc(const QByteArray& bytes)
{
    // Entry i is i shifted right eight times, XORed with the reflected polynomial 0xEDB88320 each
    // time a one bit falls off the low end.
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    // Starts from all ones, folds in each byte through the table, and inverts at the end, so an
    // empty input gives ~0xFFFFFFFF, which is 0.
    std::uint32_t value = 0xFFFFFFFFu;
    for (char b : bytes)
        value = (value >> 8) ^ table[(value ^ static_cast<unsigned char>(b)) & 0xFF];
    return ~value;
}

TEST(FileCrc32, KnownValues)
{
    TempFolder dir;
    const struct {
        QByteArray bytes;
        std::uint32_t crc;
    } cases[] = {{"", 0x00000000u}, {"123456789", 0xCBF43926u}, {"a", 0xE8B7BE43u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        dir.Write(QStringLiteral("f"), c.bytes);
        // A nonzero start shows the output is always set, including to 0 for the empty file.
        std::uint32_t crc = 1;
        EXPECT_EQ(FileCrc32(dir.File(QStringLiteral("f")), crc), 0);
        EXPECT_EQ(crc, c.crc);
    }
}

TEST(FileCrc32, LargeFileMatchesTheTableLoop)
{
    // Longer than one read block and not a multiple of it.
    QByteArray bytes(3 * 256 * 1024 + 17, Qt::Uninitialized);
    // A fixed seed makes the data, and any failure, repeatable.
    QRandomGenerator gen(42);
    for (char& b : bytes)
        b = static_cast<char>(gen.bounded(256));
    TempFolder dir;
    dir.Write(QStringLiteral("big"), bytes);
    std::uint32_t crc = 0;
    ASSERT_EQ(FileCrc32(dir.File(QStringLiteral("big")), crc), 0);
    EXPECT_EQ(crc, ReferenceCrc(bytes));
}

TEST(FileCrc32, FailedOpenGivesTheErrorCodeAndZero)
{
    TempFolder dir;
    QDir(dir.Path()).mkdir(QStringLiteral("folder"));
    dir.Write(QStringLiteral("file"), "x");
    const struct {
        const char* name;
        int code;
    } cases[] = {{"missing", 2}, {"folder", 5}, {"file/below", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t crc = 1234;
        EXPECT_EQ(FileCrc32(dir.File(QString::fromLatin1(c.name)), crc), c.code);
        EXPECT_EQ(crc, 0u);
    }
}

TEST(CachedFileCrc32, ReadsAgainOnlyWhenTheFileMayHaveChanged)
{
    const TempFolder folder;
    const QString path = folder.File(QStringLiteral("quibbit.exe"));
    const QByteArray first = QByteArrayLiteral("first version");
    const QByteArray second = QByteArrayLiteral("other version");
    // Equal sizes, so in the third case neither size nor modification time shows the change, and
    // the cache must still read again.
    ASSERT_EQ(first.size(), second.size());
    struct Case {
        const char* name;
        std::function<void()> change;
        QByteArray contents;
        bool fromCache;
    } cases[] = {
        {"first reading", [&] { folder.Write(QStringLiteral("quibbit.exe"), first); }, first,
         false},
        {"unchanged", [] {}, first, true},
        {"same size, modification time put back",
         [&] {
             // Saves the times before writing and restores them after, so size and modification
             // time match the cached reading.
             struct stat st {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write(second);
             file.close();
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         },
         second, false},
        {"replaced by another file",
         [&] {
             // The rename puts a different file with the first contents at the same path.
             const QString other = folder.File(QStringLiteral("new.exe"));
             folder.Write(QStringLiteral("new.exe"), first);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         },
         first, false},
        {"unchanged again", [] {}, first, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The counter is read before each call, so only this call's hits are compared.
        const std::uint64_t hits = Crc32CacheHits();
        std::uint32_t crc = 1;
        ASSERT_EQ(CachedFileCrc32(path, crc), 0);
        EXPECT_EQ(crc, ReferenceCrc(c.contents));
        EXPECT_EQ(Crc32CacheHits() - hits, c.fromCache ? 1u : 0u);
    }
    std::uint32_t crc = 1;
    // A missing file gives a nonzero code and a zero checksum, as FileCrc32 does.
    EXPECT_NE(CachedFileCrc32(folder.File(QStringLiteral("gone.exe")), crc), 0);
    EXPECT_EQ(crc, 0u);
}

TEST(Crc32Text, EightLowerCaseDigits)
{
    // Always "0x" and eight lowercase digits, padded with zeros.
    EXPECT_EQ(Crc32Text(0), QStringLiteral("0x00000000"));
    EXPECT_EQ(Crc32Text(0xCBF43926u), QStringLiteral("0xcbf43926"));
    EXPECT_EQ(Crc32Text(0xABCu), QStringLiteral("0x00000abc"));
}

} // namespace
