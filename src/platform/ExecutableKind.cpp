/*
 * Works out how a file should be started from its leading bytes, reading only its headers whatever
 * its size. ExamineExecutable opens the file, requires a regular file and reads the 64-byte head.
 * An ELF magic or a "#!" line marks the file native. "MZ" hands the head to ExamineWindows, which
 * reads the PE signature and COFF header at e_lfanew and accepts only i386 and x86-64 machines.
 * CheckSections then requires every section's raw bytes to lie inside the size fstat reported.
 * Every read goes through ReadAt at an explicit offset.
 */
#include "platform/ExecutableKind.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr size_t kDosHeaderSize = 64;
// e_lfanew, the 32-bit file offset of the PE header, is stored at this offset in the DOS header.
constexpr size_t kLfanewOffset = 0x3c;
constexpr size_t kPeHeaderSize = 24; // "PE\0\0" and the COFF file header
constexpr size_t kSectionHeaderSize = 40;
// The most sections the PE format allows; bounds what is read.
constexpr unsigned kMaxSections = 96;

// PE fields are little-endian on any host: the bytes 4c 01 give 0x14c, the i386 machine value.
std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The 32-bit counterpart of Le16, assembling four bytes lowest first.
std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads up to `size` bytes at `offset`; the count read, or -1.
ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset)
{
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // pread leaves the descriptor's own offset alone, so reads at scattered offsets need no
        // seek.
        const ssize_t n = ::pread(fd, p + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // End of file returns the short count, and callers compare it with the size they wanted.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Builds a result with errno 0; the machine is set only where the caller passes one.
ExecutableInfo Kind(ExecutableKind kind, std::uint16_t machine = 0)
{
    return {kind, machine, 0};
}

// Every section's bytes must lie inside the file, or the loader fails on it.
ExecutableInfo CheckSections(int fd, off_t fileSize, off_t tableAt, unsigned count,
                             std::uint16_t machine)
{
    // More sections than the format allows reads as no Windows program, which also bounds the
    // table read below to 3840 bytes.
    if (count > kMaxSections)
        return Kind(ExecutableKind::kUnknown);
    // With count at most 96 the product cannot overflow; for example 5 sections at 0x178 end at
    // 0x178 + 200 = 0x240.
    const off_t tableEnd = tableAt + static_cast<off_t>(count * kSectionHeaderSize);
    if (tableEnd > fileSize)
        return Kind(ExecutableKind::kCutShort);
    std::vector<unsigned char> table(count * kSectionHeaderSize);
    if (ReadAt(fd, table.data(), table.size(), tableAt) != static_cast<ssize_t>(table.size()))
        return Kind(ExecutableKind::kCutShort);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* section = table.data() + i * kSectionHeaderSize;
        // SizeOfRawData is at byte 16 and PointerToRawData at byte 20 of each 40-byte section
        // header.
        const off_t rawSize = Le32(section + 16);
        const off_t rawAt = Le32(section + 20);
        // A section with no raw data takes no file bytes, so its offset is not checked.
        if (rawSize > 0 && rawAt + rawSize > fileSize)
            return Kind(ExecutableKind::kCutShort);
    }
    return Kind(ExecutableKind::kWindows, machine);
}

ExecutableInfo ExamineWindows(int fd, off_t fileSize, const unsigned char* dos)
{
    const off_t peAt = Le32(dos + kLfanewOffset);
    // An offset at or past the end cannot hold a PE header; one nearer the end gives the short
    // read handled below.
    if (peAt >= fileSize)
        return Kind(ExecutableKind::kHeaderPastEnd);
    std::array<unsigned char, kPeHeaderSize> pe{};
    const ssize_t got = ReadAt(fd, pe.data(), pe.size(), peAt);
    // The signature is tested before the length, so a DOS program whose header merely ends early
    // is not called cut short.
    if (got >= 4 && std::memcmp(pe.data(), "PE\0\0", 4) != 0)
        return Kind(ExecutableKind::kUnknown); // a DOS program
    if (got != static_cast<ssize_t>(pe.size()))
        return Kind(ExecutableKind::kCutShort);
    // The machine field directly follows the 4-byte signature; NumberOfSections is at 6 and
    // SizeOfOptionalHeader at 20, and the section table follows the optional header.
    const std::uint16_t machine = Le16(pe.data() + 4);
    if (machine != kMachineI386 && machine != kMachineAmd64)
        return Kind(ExecutableKind::kUnknownMachine, machine);
    const unsigned sections = Le16(pe.data() + 6);
    const off_t optionalSize = Le16(pe.data() + 20);
    return CheckSections(fd, fileSize, peAt + static_cast<off_t>(kPeHeaderSize) + optionalSize,
                         sections, machine);
}

} // namespace

ExecutableInfo ExamineExecutable(const QString& path)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before the regular-file check
    // turns it away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {ExecutableKind::kUnreadable, 0, errno};
    ExecutableInfo info{ExecutableKind::kUnreadable, 0, 0};
    struct stat st {};
    std::array<unsigned char, kDosHeaderSize> head{};
    ssize_t got = -1;
    // A failed fstat, a file that is not regular (a directory, a device, a FIFO) and a failed read
    // all leave the kind as kUnreadable.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (got = ReadAt(fd, head.data(), head.size(), 0)) < 0) {
        info.error = errno;
    } else if (got >= 4 && std::memcmp(head.data(),
                                       "\x7f"
                                       "ELF",
                                       4) == 0) {
        info = Kind(ExecutableKind::kNative);
    } else if (got >= 2 && head[0] == '#' && head[1] == '!') {
        info = Kind(ExecutableKind::kNative);
    } else if (got >= 2 && head[0] == 'M' && head[1] == 'Z') {
        // An "MZ" file shorter than the DOS header cannot hold e_lfanew at all.
        info = got < static_cast<ssize_t>(kDosHeaderSize)
                   ? Kind(ExecutableKind::kCutShort)
                   : ExamineWindows(fd, st.st_size, head.data());
    } else {
        info = Kind(ExecutableKind::kUnknown);
    }
    ::close(fd);
    return info;
}

} // namespace platform
