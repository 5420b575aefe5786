// Which file runs how, and Zendrel's Wine prefix, with a stand-in Wine: a
// shell script that records how it was called (RealWineTest.cpp runs the
// real one).
#include "platform/Wine.h"

#include "TestSupport.h"
#include "platform/ExecutableKind.h"
#include "platform/FileStart.h"
#include "platform/StartErrors.h"
#include "platform/WinePrefix.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::ExecutableKind;
using testsupport::TempFolder;

// Stores the low byte first, then the high byte (little-endian), as the PE headers expect; for
// example, 0x1234 becomes 0x34 then 0x12.
void Put16(QByteArray& bytes, int at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// Writes the four bytes least significant first; `at` must leave room for four bytes inside
// `bytes`, because QByteArray's operator[] does not grow the array.
void Put32(QByteArray& bytes, int at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Layout of the file Pe() builds: the PE header at 0x80, an optional header of 0xe0 bytes, and one
// section of 0x200 bytes at 0x200. The whole file is therefore 0x400 bytes (1024).
constexpr int kPeAt = 0x80;
constexpr int kOptionalSize = 0xe0;
constexpr int kSectionAt = 0x200;
constexpr int kSectionSize = 0x200;
constexpr int kPeFileSize = kSectionAt + kSectionSize;

// A Windows program's headers: one section whose bytes fill the file's end.
QByteArray Pe(std::uint16_t machine, std::uint32_t peAt = kPeAt)
{
    // The file starts as all zeros, so every header field that is not written below reads as zero.
    QByteArray bytes(kPeFileSize, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Sets e_lfanew at 0x3c, the offset where a reader looks for "PE\0\0". The signature itself is
    // always written at kPeAt, so a different `peAt` points e_lfanew away from it.
    Put32(bytes, 0x3c, peAt);
    std::memcpy(bytes.data() + kPeAt, "PE\0\0", 4);
    Put16(bytes, kPeAt + 4, machine);
    // Sets the section count to one and the optional header size, so the section table starts
    // after the 24-byte file header and the optional header.
    Put16(bytes, kPeAt + 6, 1);
    Put16(bytes, kPeAt + 20, kOptionalSize);
    // 0x80 + 24 + 0xe0 = 0x178. The 40-byte section header then ends at 0x1a0, before the
    // section's bytes at 0x200.
    const int section = kPeAt + 24 + kOptionalSize;
    // Sets the section's raw size (+16) and raw offset (+20). Its data therefore runs from 0x200
    // to 0x400, exactly the file's end, so cutting bytes off the file leaves the section
    // incomplete.
    Put32(bytes, section + 16, kSectionSize);
    Put32(bytes, section + 20, kSectionAt);
    return bytes;
}

void WriteExecutable(const QString& path, const QByteArray& bytes)
{
    testsupport::WriteFile(path, bytes);
    // The mode must really change. Otherwise StartDetached or the script tests would fail for a
    // reason unrelated to the code under test.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
}

// A file of `size` bytes that starts with `head` and holds no blocks beyond.
void WriteSparse(const QString& path, const QByteArray& head, off_t size)
{
    testsupport::WriteFile(path, head);
    // truncate() extends the file to `size` without writing the bytes between the end of `head`
    // and `size`.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
}

TEST(ExecutableKindTest, FirstBytesDecide)
{
    TempFolder dir;
    // Replaces the PE signature with "NE\0\0", so e_lfanew points at something that is not a PE
    // header.
    QByteArray dosOnly = Pe(platform::kMachineI386);
    std::memcpy(dosOnly.data() + kPeAt, "NE\0\0", 4);
    QByteArray arm = Pe(0x1c4);
    struct Case {
        const char* name;
        QByteArray bytes;
        ExecutableKind kind;
        std::uint16_t machine;
    } cases[] = {
        {"ELF",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01",
                    7) +
             QByteArray(100, '\0'),
         ExecutableKind::kNative, 0},
        {"script", "#!/bin/sh\nexit 0\n", ExecutableKind::kNative, 0},
        {"PE32", Pe(platform::kMachineI386), ExecutableKind::kWindows, platform::kMachineI386},
        {"PE32+", Pe(platform::kMachineAmd64), ExecutableKind::kWindows, platform::kMachineAmd64},
        {"MZ without PE (a DOS program)", dosOnly, ExecutableKind::kUnknown, 0},
        {"e_lfanew past the end", Pe(platform::kMachineI386, 0x10000),
         ExecutableKind::kHeaderPastEnd, 0},
        {"e_lfanew at the very end", Pe(platform::kMachineI386, kPeFileSize),
         ExecutableKind::kHeaderPastEnd, 0},
        {"cut short after its headers", Pe(platform::kMachineI386).left(kSectionAt + 10),
         ExecutableKind::kCutShort, 0},
        {"cut short inside the PE header", Pe(platform::kMachineI386).left(kPeAt + 10),
         ExecutableKind::kCutShort, 0},
        {"cut short inside the section table", Pe(platform::kMachineI386).left(kPeAt + 30),
         ExecutableKind::kCutShort, 0},
        {"cut short inside the DOS header", "MZ\x90\0\x03", ExecutableKind::kCutShort, 0},
        {"another processor", arm, ExecutableKind::kUnknownMachine, 0x1c4},
        {"empty", QByteArray(), ExecutableKind::kUnknown, 0},
        {"text", "just some text\n", ExecutableKind::kUnknown, 0},
        {"named .exe, holding zeros", QByteArray(4096, '\0'), ExecutableKind::kUnknown, 0},
    };
    // Every case writes the same "file.exe", so a name ending in .exe never decides the kind; only
    // the bytes do.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.File(QStringLiteral("file.exe"));
        testsupport::WriteFile(path, c.bytes);
        const platform::ExecutableInfo info = platform::ExamineExecutable(path);
        EXPECT_EQ(info.kind, c.kind);
        // The machine is compared only where the case gives one (nonzero). For the failure kinds,
        // info.machine is not checked.
        if (c.machine != 0) {
            EXPECT_EQ(info.machine, c.machine);
        }
    }
    // A path with no file behind it is kUnreadable, which is kept apart from the empty file, which
    // is kUnknown.
    EXPECT_EQ(platform::ExamineExecutable(dir.File(QStringLiteral("none"))).kind,
              ExecutableKind::kUnreadable);
}

TEST(ExecutableKindTest, HugeFilesCostOnlyTheirHeaders)
{
    TempFolder dir;
    // 64 << 30 bytes is 64 GiB.
    constexpr off_t kHuge = off_t{64} << 30;
    WriteSparse(dir.File(QStringLiteral("zeros.exe")), QByteArray(), kHuge);
    WriteSparse(dir.File(QStringLiteral("big.exe")), Pe(platform::kMachineAmd64), kHuge);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(platform::ExamineExecutable(dir.File(QStringLiteral("zeros.exe"))).kind,
              ExecutableKind::kUnknown);
    EXPECT_EQ(platform::ExamineExecutable(dir.File(QStringLiteral("big.exe"))).kind,
              ExecutableKind::kWindows);
    // Both examinations together must finish within one second. That rules out reading or hashing
    // a 64 GiB file, so ExamineExecutable must look only at the headers.
    EXPECT_LT(timer.elapsed(), 1000);
}

// A stand-in Wine in its own install tree (bin/wine, bin/wineserver,
// lib/wine/<side>-windows/ntdll.dll for the machines it runs). Every call
// appends "<cwd>|<WINEPREFIX>|<WINEDEBUG>|<WINEDLLOVERRIDES>|<args>" to
// calls.log; a program run writes its working folder and arguments, one a
// line, to run.txt.
class FakeWine {
public:
    // How the script answers "wineboot". kMakes creates the prefix's three .reg files; kFails
    // exits 1; kHangs never returns on its own; kLeavesItUnfinished writes only system.reg and
    // exits 0.
    enum class Boot { kMakes, kFails, kHangs, kLeavesItUnfinished };

    explicit FakeWine(Boot boot, bool runs32 = true, bool runs64 = true)
    {
        QDir().mkpath(dir_.File(QStringLiteral("bin")));
        // Each flag adds a lib/wine/<side>-windows folder; the start tests turn a missing side
        // into kStartNoWine32 or kStartNoWine64.
        if (runs32)
            AddWindowsSide(QStringLiteral("i386-windows"));
        if (runs64)
            AddWindowsSide(QStringLiteral("x86_64-windows"));
        // The shell line that every call of both scripts runs first. It appends one line to
        // calls.log, with fields separated by '|' and the arguments last.
        const QByteArray record = "printf '%s|%s|%s|%s|%s\\n' \"$(pwd)\" \"$WINEPREFIX\" "
                                  "\"$WINEDEBUG\" \"$WINEDLLOVERRIDES\" \"$*\" >> '" +
                                  QFile::encodeName(Log()) + "'\n";
        QByteArray bootBody;
        switch (boot) {
        case Boot::kMakes:
            // The one-second sleep keeps the first boot running while a second EnsureReady
            // arrives, which the concurrent-install test depends on.
            bootBody = "sleep 1; mkdir -p \"$WINEPREFIX\" && cd \"$WINEPREFIX\" && "
                       "touch system.reg user.reg userdef.reg";
            break;
        case Boot::kFails:
            bootBody = "exit 1";
            break;
        case Boot::kHangs:
            // `exec` replaces the shell with sleep, so killing the started process ends the sleep
            // itself rather than leaving it orphaned.
            bootBody = "exec sleep 600";
            break;
        case Boot::kLeavesItUnfinished:
            bootBody = "mkdir -p \"$WINEPREFIX\" && touch \"$WINEPREFIX/system.reg\"";
            break;
        }
        // For "wineboot" the script runs the boot body and exits with its status. For anything
        // else it writes the working folder and each argument to run.txt.part, then renames it to
        // run.txt, so a run.txt that exists is complete.
        WriteExecutable(Wine(), "#!/bin/sh\n" + record + "if [ \"$1\" = wineboot ]; then\n" +
                                    bootBody + "\nexit $?\nfi\n" + "out='" +
                                    QFile::encodeName(Run()) +
                                    "'\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
                                    "> \"$out.part\" && mv \"$out.part\" \"$out\"\n");
        // wineserver only records its call and exits 0, for "-w" as well as "-k".
        WriteExecutable(dir_.File(QStringLiteral("bin/wineserver")), "#!/bin/sh\n" + record);
    }

    QString Wine() const { return dir_.File(QStringLiteral("bin/wine")); }
    QString Log() const { return dir_.File(QStringLiteral("calls.log")); }
    QString Run() const { return dir_.File(QStringLiteral("run.txt")); }
    platform::WineTools Tools() const
    {
        return {Wine(), dir_.File(QStringLiteral("bin/wineserver"))};
    }
    QStringList Calls() const
    {
        const QString text = QString::fromUtf8(testsupport::ReadFile(Log()));
        // Splits calls.log into one entry per call; an absent or empty log gives an empty list.
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The argument part of each call.
    QStringList Commands() const
    {
        QStringList commands;
        for (const QString& call : Calls())
            commands << call.section(QLatin1Char('|'), 4);
        return commands;
    }

private:
    void AddWindowsSide(const QString& side)
    {
        const QString folder = dir_.File(QStringLiteral("lib/wine/") + side);
        QDir().mkpath(folder);
        // Only the file's presence in the side's folder matters here; its two bytes are not a real
        // DLL.
        testsupport::WriteFile(folder + QStringLiteral("/ntdll.dll"), "MZ");
    }

    TempFolder dir_;
};

// A short boot limit for the failure cases, so a hanging wineboot is given up on quickly.
constexpr std::chrono::milliseconds kShortLimit{1500};

class WinePrefixTest : public ::testing::Test {
protected:
    TempFolder home;
    // Each test gets a fresh prefix folder, "wine", inside its own temporary home.
    platform::WinePrefix prefix{home.File(QStringLiteral("wine"))};
};

TEST_F(WinePrefixTest, TwoInstallsAtOnceMakeItOnce)
{
    const FakeWine wine(FakeWine::Boot::kMakes);
    int results[2] = {-1, -1};
    // Both threads call EnsureReady on the same prefix at once, while the first boot is still
    // sleeping.
    std::thread first([&] { results[0] = prefix.EnsureReady(wine.Tools()); });
    std::thread second([&] { results[1] = prefix.EnsureReady(wine.Tools()); });
    first.join();
    second.join();
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_TRUE(prefix.IsReady());
    // Exactly one "wineboot -i" followed by one "wineserver -w": the second caller waited rather
    // than booting again.
    EXPECT_EQ(wine.Commands(), (QStringList{QStringLiteral("wineboot -i"), QStringLiteral("-w")}));
    // Every call had the prefix's environment.
    for (const QString& call : wine.Calls()) {
        const QStringList fields = call.split(QLatin1Char('|'));
        // Field 0 is the working folder; fields 1 to 3 are WINEPREFIX, WINEDEBUG and
        // WINEDLLOVERRIDES as set by WinePrefix.
        ASSERT_GE(fields.size(), 4);
        EXPECT_EQ(fields[1], prefix.Folder());
        EXPECT_EQ(fields[2], QStringLiteral("-all"));
        EXPECT_EQ(fields[3], QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
    }
    // Ready: asked again, nothing runs.
    EXPECT_EQ(prefix.EnsureReady(wine.Tools()), 0);
    // Still two calls, so a ready prefix runs neither wine nor wineserver.
    EXPECT_EQ(wine.Calls().size(), 2);
}

TEST_F(WinePrefixTest, AnUnfinishedPrefixIsMovedAsideAndMadeAgain)
{
    QDir().mkpath(prefix.Folder());
    // A prefix holding only system.reg counts as unfinished, as kLeavesItUnfinished produces.
    home.Write(QStringLiteral("wine/system.reg"), "half");
    const FakeWine wine(FakeWine::Boot::kMakes);
    EXPECT_EQ(prefix.EnsureReady(wine.Tools()), 0);
    EXPECT_TRUE(prefix.IsReady());
    // The new system.reg is the empty file the boot touched, not the old "half".
    EXPECT_EQ(testsupport::ReadFile(prefix.Folder() + QStringLiteral("/system.reg")), "");
    const QStringList aside =
        QDir(home.Path()).entryList({QStringLiteral("wine.unfinished-*")}, QDir::Dirs);
    // Exactly one folder was moved aside, and it kept the old contents.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testsupport::ReadFile(home.File(aside[0] + QStringLiteral("/system.reg"))), "half");
}

TEST_F(WinePrefixTest, FailuresAreTriedOnceMoreThenReported)
{
    struct Case {
        const char* name;
        FakeWine::Boot boot;
        const char* serverAfterwards; // "-w" after a boot that exited well, else "-k"
    } cases[] = {
        {"wineboot fails", FakeWine::Boot::kFails, "-k"},
        {"wineboot leaves it unfinished", FakeWine::Boot::kLeavesItUnfinished, "-w"},
        {"wineboot hangs", FakeWine::Boot::kHangs, "-k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        // Each case has its own prefix and FakeWine, so one case's calls.log never mixes with
        // another's.
        const platform::WinePrefix own(folder.File(QStringLiteral("wine")));
        const FakeWine wine(c.boot);
        QElapsedTimer timer;
        timer.start();
        // EnsureReady is given kShortLimit, so the hanging boot is stopped after about 1.5 s.
        EXPECT_EQ(own.EnsureReady(wine.Tools(), kShortLimit), platform::kStartWinePrefixFailed);
        // Two attempts of at most 1.5 s each, plus the wineserver calls, must fit in 8000 ms (4 ×
        // 1500 + 2000).
        EXPECT_LT(timer.elapsed(), 4 * kShortLimit.count() + 2000);
        EXPECT_FALSE(own.IsReady());
        const QString server = QString::fromLatin1(c.serverAfterwards);
        const QString boot = QStringLiteral("wineboot -i");
        // One retry and no more: two boots, each followed by one wineserver call.
        EXPECT_EQ(wine.Commands(), (QStringList{boot, server, boot, server}));
    }
}

// Starts through the stand-in Wine, found through ZENDREL_WINE, with the
// program folder (and so the prefix) in a folder of the test's own.
class WineStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ZENDREL_HOME points the program folder, and so the prefix at <home>/wine, into the
        // test's temporary folder.
        qputenv("ZENDREL_HOME", QFile::encodeName(home.Path()));
        // Cleared so that a Wine named in the test's environment or by another test is never used.
        qunsetenv(platform::kWineVariable);
    }
    void TearDown() override
    {
        qunsetenv("ZENDREL_HOME");
        qunsetenv(platform::kWineVariable);
    }
    static void UseWine(const QString& wine)
    {
        qputenv(platform::kWineVariable, QFile::encodeName(wine));
    }
    QString Program(const QString& name, const QByteArray& bytes)
    {
        // The folder name contains a space, so paths with spaces go through the start path.
        QDir().mkpath(home.File(QStringLiteral("quibbit folder")));
        const QString path = home.File(QStringLiteral("quibbit folder/") + name);
        WriteExecutable(path, bytes);
        return path;
    }
    TempFolder home;
};

// Polls every 10 ms until the file exists or the time is up, then gives its bytes, or nullopt
// after timeoutMs.
std::optional<QByteArray> WaitForFile(const QString& path, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(path))
            return testsupport::ReadFile(path);
        QThread::msleep(10);
    }
    return std::nullopt;
}

TEST_F(WineStartTest, WineIsTheNamedOneElseTheOneOnPath)
{
    const FakeWine named(FakeWine::Boot::kMakes);
    const FakeWine onPath(FakeWine::Boot::kMakes);
    const QByteArray path = qgetenv("PATH");
    // PATH holds only onPath's bin folder plus the system folders, so the fallback can find
    // onPath's wine and no other.
    qputenv("PATH", QFile::encodeName(QFileInfo(onPath.Wine()).absolutePath()) + ":/usr/bin:/bin");
    struct Case {
        const char* name;
        std::optional<QString> variable;
        std::optional<platform::WineTools> expected;
    } cases[] = {
        {"unset", std::nullopt, onPath.Tools()},
        {"empty", QString(), onPath.Tools()},
        {"named", named.Wine(), named.Tools()},
        {"names nothing", home.File(QStringLiteral("none/wine")), std::nullopt},
        {"names a folder", home.Path(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable)
            UseWine(*c.variable);
        else
            qunsetenv(platform::kWineVariable);
        const std::optional<platform::WineTools> found = platform::FindWine();
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(found->wine, c.expected->wine);
            // wineserver is expected next to the chosen wine, in the same bin folder.
            EXPECT_EQ(found->wineserver, c.expected->wineserver);
        }
    }
    qputenv("PATH", path);
}

TEST_F(WineStartTest, AWindowsProgramRunsThroughWineWithItsArgumentsAndFolder)
{
    const FakeWine wine(FakeWine::Boot::kMakes);
    UseWine(wine.Wine());
    const QString exe = Program(QStringLiteral("Quibbit.exe"), Pe(platform::kMachineI386));
    // Backslashes, quotes, a percent sign, non-ASCII text and a space must all reach the program
    // unchanged.
    const QStringList arguments{QStringLiteral("/DIR=Z:\\q\\Chess \"Quibbit\" 100% Ω"),
                                QStringLiteral("two words")};
    const platform::StartResult started =
        platform::StartDetached({exe, arguments, QString(), true});
    ASSERT_TRUE(started.ok()) << started.error;
    const auto run = WaitForFile(wine.Run());
    ASSERT_TRUE(run.has_value());
    // run.txt holds the working folder, the program's own folder, since none was given, then the
    // .exe path that wine received, then the arguments.
    EXPECT_EQ(QString::fromUtf8(*run).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList{home.File(QStringLiteral("quibbit folder"))} + QStringList{exe} +
                  arguments);
    // The prefix was made first, in the program folder, with the same environment.
    EXPECT_TRUE(platform::WinePrefix(home.File(QStringLiteral("wine"))).IsReady());
    const QStringList calls = wine.Calls();
    // Three calls in order: wineboot, wineserver -w, then the program run.
    ASSERT_EQ(calls.size(), 3);
    // The run had the program folder as its working folder and the same prefix environment as the
    // boot.
    EXPECT_TRUE(calls[2].startsWith(home.File(QStringLiteral("quibbit folder")) + u'|' +
                                    home.File(QStringLiteral("wine")) +
                                    QStringLiteral("|-all|mscoree,mshtml=;winemenubuilder.exe=d|")))
        << calls[2].toStdString();
}

TEST_F(WineStartTest, AGivenWorkingFolderIsKept)
{
    const FakeWine wine(FakeWine::Boot::kMakes);
    UseWine(wine.Wine());
    const QString exe = Program(QStringLiteral("unins000.exe"), Pe(platform::kMachineAmd64));
    ASSERT_TRUE(platform::StartDetached({exe, {}, home.Path(), false}).ok());
    const auto run = WaitForFile(wine.Run());
    ASSERT_TRUE(run.has_value());
    // A working folder passed in replaces the program's folder as the run's working folder.
    EXPECT_EQ(run->split('\n').first(), QFile::encodeName(home.Path()));
}

TEST_F(WineStartTest, WhatCannotRunIsRefusedAndNothingStarts)
{
    const FakeWine wine(FakeWine::Boot::kMakes);
    // One FakeWine has only the 64-bit side and one only the 32-bit side.
    const FakeWine only64(FakeWine::Boot::kMakes, false, true);
    const FakeWine only32(FakeWine::Boot::kMakes, true, false);
    const TempFolder emptyPath;
    struct Case {
        const char* name;
        QByteArray bytes;
        const FakeWine* wine; // null: ZENDREL_WINE names nothing
        bool unsetVariable;   // and no wine on PATH either
        int error;
    } cases[] = {
        {"neither ELF, script nor PE", "just some text\n", &wine, false,
         platform::kStartNotAProgram},
        {"PE cut short after its header", Pe(platform::kMachineI386).left(kSectionAt + 1), &wine,
         false, platform::kStartCutShort},
        {"e_lfanew past the end", Pe(platform::kMachineI386, 0x7fffffff), &wine, false,
         platform::kStartHeaderPastEnd},
        {"another processor", Pe(0xaa64), &wine, false, platform::kStartUnknownMachine},
        {"ZENDREL_WINE names nothing", Pe(platform::kMachineI386), nullptr, false,
         platform::kStartNoWine},
        {"no wine on PATH", Pe(platform::kMachineAmd64), nullptr, true, platform::kStartNoWine},
        {"32-bit program, 64-bit Wine", Pe(platform::kMachineI386), &only64, false,
         platform::kStartNoWine32},
        {"64-bit program, 32-bit Wine", Pe(platform::kMachineAmd64), &only32, false,
         platform::kStartNoWine64},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unsetVariable) {
            qunsetenv(platform::kWineVariable);
            // With the variable unset and PATH holding only an empty folder, no wine can be found
            // at all.
            qputenv("PATH", QFile::encodeName(emptyPath.Path()));
        } else {
            UseWine(c.wine ? c.wine->Wine() : home.File(QStringLiteral("no/wine")));
        }
        const QString exe = Program(QStringLiteral("ZNSetup.exe"), c.bytes);
        const platform::StartResult started = platform::StartDetached({exe, {}, QString(), true});
        // PATH is restored right after the start, so the next case and later tests see the
        // original one.
        qputenv("PATH", path);
        EXPECT_EQ(started.error, c.error);
        // Every refusal reports pid -1.
        EXPECT_EQ(started.pid, -1);
    }
    // None of the three FakeWines was called, and no prefix folder was made: each refusal happens
    // before any boot.
    for (const FakeWine* fake : {&wine, &only64, &only32})
        EXPECT_TRUE(fake->Calls().isEmpty()) << fake->Calls().join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.File(QStringLiteral("wine"))));
}

TEST_F(WineStartTest, LinuxProgramsStillRunAsTheyAre)
{
    const FakeWine wine(FakeWine::Boot::kMakes);
    UseWine(wine.Wine());
    const QString out = home.File(QStringLiteral("out"));
    // The name ends in .exe but the bytes start with "#!", so the file runs directly. The script
    // writes its arguments to $1 through a rename.
    const QString script = Program(QStringLiteral("quibbit.exe"),
                                   "#!/bin/sh\necho \"$@\" > \"$1.part\"; mv \"$1.part\" \"$1\"\n");
    ASSERT_TRUE(platform::StartDetached({script, {out}, QString(), false}).ok());
    // The script got `out` as its only argument, and echo adds the newline.
    EXPECT_EQ(WaitForFile(out), out.toUtf8() + '\n');
    // No wine call was made, not even a prefix boot.
    EXPECT_TRUE(wine.Calls().isEmpty());
}

} // namespace
