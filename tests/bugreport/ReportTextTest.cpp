/*
 * Checks the text pieces of the bug report: the system-information block, the OS name built from
 * an os-release style file plus the running kernel, the settings and description texts, and the
 * remote file name with the addresses it refuses. Each function is called directly with hand-made
 * input and its result compared with a literal, so no window, network or server is involved. Only
 * the os-release and settings tests touch the file system, through temporary folders. The length
 * limits the tests pin down are 99 characters for the window title and class, 63 for the OS name,
 * and 64 KiB for settings and description.
 */
#include "bugreport/ReportText.h"

#include "TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/utsname.h>

using namespace bugreport;
using testsupport::TempFolder;

namespace {

// Decodes the literal as UTF-8, so test strings may hold characters outside Latin-1, such as the
// emoji in the surrogate-pair test.
QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// One row of the parameterized table. name becomes the run's suffix through the name generator
// below, info is the input, and expected is the whole text SystemInfoText must return, trailing
// blank line included.
struct SystemInfoCase {
    const char* name;
    SystemInfo info;
    QString expected;
};

class SystemInfoTextTest : public testing::TestWithParam<SystemInfoCase> {};

TEST_P(SystemInfoTextTest, Formats)
{
    EXPECT_EQ(SystemInfoText(GetParam().info), GetParam().expected);
}

// Fixes every field except the game title, class and OS (800x600 game window, 1366x768 desktop at
// 24 bpp and 96 dpi), so each case varies only what it is about.
SystemInfo WithGame(const QString& title, const QString& windowClass, const QString& os)
{
    return SystemInfo{L("Zendrel App 3.3"), title, 800, 600, windowClass,
                      QSize(1366, 768),     24,    96,  os};
}

// The expected texts show the layout: one "Label: value" line per field, the game size as WxH
// after the title, and a blank line at the end. Empty strings and zero sizes are printed as they
// are, giving "Game Window:  (0x0)". In the cut case 150 title characters become 99, 120 class
// characters become 99 and 80 OS characters become 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemInfoTextTest,
    testing::Values(
        SystemInfoCase{
            "GameWindow", WithGame(L("Quibbits"), L("QuibbitClass"), L("Debian, Linux 6")),
            L("Application k: Zendrel App 3.3\nGame Window: Quibbits (800x600)\n"
              "Game Window Class: QuibbitClass\nDesktop Size: 1366x768\n"
              "Desktop BPP: 24\nDesktop DPI: 96\nOperating System: Debian, Linux 6\n\n")},
        SystemInfoCase{"NoGameWindow",
                       SystemInfo{L("App"), QString(), 0, 0, QString(), QSize(1920, 1080), 32, 120,
                                  L("Unknown, Linux 6")},
                       L("Application k: App\nGame Window:  (0x0)\nGame Window Class: \n"
                         "Desktop Size: 1920x1080\nDesktop BPP: 32\nDesktop DPI: 120\n"
                         "Operating System: Unknown, Linux 6\n\n")},
        SystemInfoCase{"LongTextsCut",
                       WithGame(QString(150, QLatin1Char('t')), QString(120, QLatin1Char('c')),
                                QString(80, QLatin1Char('o'))),
                       L("Application k: Zendrel App 3.3\nGame Window: ") +
                           QString(99, QLatin1Char('t')) + L(" (800x600)\nGame Window Class: ") +
                           QString(99, QLatin1Char('c')) +
                           L("\nDesktop Size: 1366x768\nDesktop BPP: 24\nDesktop DPI: 96\n"
                             "Operating System: ") +
                           QString(63, QLatin1Char('o')) + L("\n\n")},
        // Percent signs in window titles are text, not placeholders.
        SystemInfoCase{"PercentSignsKept", WithGame(L("100% %1 %s"), L("%d"), L("%2")),
                       L("Application k: Zendrel App 3.3\nGame Window: 100% %1 %s (800x600)\n"
                         "Game Window Class: %d\nDesktop Size: 1366x768\nDesktop BPP: 24\n"
                         "Desktop DPI: 96\nOperating System: %2\n\n")}),
    [](const testing::TestParamInfo<SystemInfoCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, which every case
        // name here uses; runs appear as Cases/SystemInfoTextTest.Formats/GameWindow and so on.
        return std::string(info.param.name);
    });

TEST(SystemInfoTextTest, CutNeverSplitsASurrogatePair)
{
    // 98 letters and then a character outside the BMP: its pair would straddle the limit.
    const QString title = QString(98, QLatin1Char('a')) + L("\U0001F600") + L("zz");
    const QString text = SystemInfoText(WithGame(title, QString(), QString()));
    // The text must hold 98 letters followed directly by the size. The pair at UTF-16 units 98 and
    // 99 is dropped whole rather than cut to its high half, and the trailing "zz" past the limit
    // goes with it.
    EXPECT_TRUE(text.contains(L("Game Window: ") + QString(98, QLatin1Char('a')) + L(" (800x600)")))
        << text.toStdString();
}

// --- OsName -------------------------------------------------------------------------

QString Kernel()
{
    // Zero-initialized so a failing uname leaves empty strings rather than garbage; the EXPECT on
    // the next line reports the failure itself.
    struct utsname names {};
    EXPECT_EQ(::uname(&names), 0);
    // Builds the same "sysname release" text that the code under test appends after the
    // distribution.
    return QString::fromLocal8Bit(names.sysname) + L(" ") + QString::fromLocal8Bit(names.release);
}

TEST(OsNameTest, ReadsTheDistributionAndTheKernel)
{
    // PRETTY_NAME wins when it is present; otherwise NAME and VERSION are joined with a space.
    // Single or double quotes are stripped, backslash escapes inside quotes are undone, and a file
    // with none of these keys gives "Unknown".
    const struct {
        const char* osRelease;
        QString distribution;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n"
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         L("Debian GNU/Linux 12 (bookworm)")},
        {"NAME='Arch'\nVERSION=\"2024.1\"\n", L("Arch 2024.1")},
        {"NAME=Plain\nID=plain\n", L("Plain")},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", L("Say \"hi\"")},
        {"ID=nothing\n", L("Unknown")},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        folder.Write(L("os-release"), c.osRelease);
        // The whole "distribution, kernel" string is cut to 63 characters, so the expectation
        // applies the same cut; for short names nothing is removed.
        const QString expected = (c.distribution + L(", ") + Kernel()).left(63);
        EXPECT_EQ(OsName(folder.File(L("os-release"))), expected) << c.osRelease;
    }
}

TEST(OsNameTest, MissingFileGivesUnknownDistribution)
{
    TempFolder folder;
    // A missing file is not an error: the distribution falls back to "Unknown" while the kernel
    // part is still read.
    EXPECT_EQ(OsName(folder.File(L("absent"))), (L("Unknown, ") + Kernel()).left(63));
}

TEST(OsNameTest, LongNameCutTo63)
{
    TempFolder folder;
    folder.Write(L("os-release"), "PRETTY_NAME=\"" + QByteArray(200, 'D') + "\"\n");
    // 200 characters of distribution already pass the limit, so the cut keeps 63 "D"s and the
    // kernel part disappears entirely.
    EXPECT_EQ(OsName(folder.File(L("os-release"))), QString(63, QLatin1Char('D')));
}

// --- SettingsText / DescriptionText ----------------------------------------------------

TEST(SettingsTextTest, WholeFileAsText)
{
    TempFolder folder;
    const QByteArray ini = "[Options]\r\nSkin=Blue\r\nSound=1\r\n";
    folder.Write(L("Zendrel.ini"), ini);
    // CR-LF line ends and section headers pass through untouched; the expected text is the file's
    // bytes decoded as Latin-1.
    EXPECT_EQ(SettingsText(folder.File(L("Zendrel.ini"))), QString::fromLatin1(ini));
}

TEST(SettingsTextTest, MissingFileGivesDefaultOptions)
{
    TempFolder folder;
    // A missing file gives the fixed text "Default options" rather than an empty string.
    EXPECT_EQ(SettingsText(folder.File(L("Zendrel.ini"))), L("Default options"));
    // A folder cannot be read as a file either.
    EXPECT_EQ(SettingsText(folder.Path()), L("Default options"));
}

TEST(SettingsTextTest, NulBytesDoNotEndTheText)
{
    TempFolder folder;
    // The literal is split in two so that the escape \x7f ends before "a", which would otherwise
    // be read as another hex digit.
    static const char raw[] = "[A]\0\0\x01\x7f"
                              "after the NULs";
    // The data holds embedded NULs, so its length comes from sizeof minus the terminator; strlen
    // would stop after "[A]".
    const QByteArray binary(raw, sizeof raw - 1);
    folder.Write(L("Zendrel.ini"), binary);
    const QString text = SettingsText(folder.File(L("Zendrel.ini")));
    // One character per byte: 3 + 2 + 2 + 14 = 21 bytes must give 21 characters, which holds only
    // if the NULs are kept.
    EXPECT_EQ(text.size(), binary.size());
    EXPECT_TRUE(text.endsWith(L("after the NULs")));
}

TEST(SettingsTextTest, HugeFileIsBounded)
{
    TempFolder folder;
    QByteArray huge(5 * 1024 * 1024, 'x');
    // 5 MiB of "x" with "start" written over the first five bytes, so the test can tell that the
    // part kept is the beginning of the file.
    huge.replace(0, 5, "start");
    folder.Write(L("Zendrel.ini"), huge);
    const QString text = SettingsText(folder.File(L("Zendrel.ini")));
    EXPECT_TRUE(text.startsWith(L("startxxx")));
    EXPECT_GT(text.size(), 0);
    // The text is cut to exactly 65536 characters, a prefix of the 5242880-byte file.
    EXPECT_EQ(text.size(), 64 * 1024);
}

TEST(DescriptionTextTest, AddsAnEmptyLine)
{
    // An empty description still gives two newlines. An existing trailing newline is not merged
    // with them, so the second call ends in three.
    EXPECT_EQ(DescriptionText(QString()), L("\n\n"));
    EXPECT_EQ(DescriptionText(L("It crashed.\r\nTwice.\n")), L("It crashed.\r\nTwice.\n\n\n"));
}

TEST(DescriptionTextTest, HugeDescriptionIsBounded)
{
    // 1048581 characters in: "start" followed by a mebibyte of "x".
    const QString huge = L("start") + QString(1024 * 1024, u'x');
    const QString text = DescriptionText(huge);
    EXPECT_TRUE(text.startsWith(L("startxxx")));
    EXPECT_TRUE(text.endsWith(L("x\n\n")));
    // The body is cut to 65536 characters first and the two newlines are added after the cut,
    // giving 65538.
    EXPECT_EQ(text.size(), 64 * 1024 + 2);
}

// --- RemoteFileName -------------------------------------------------------------------

TEST(RemoteFileNameTest, AddressTimeApplicationAndExtraText)
{
    // No separator sits between the address and the time. The time is hhmmss with leading zeros,
    // so 7:05:09 becomes "070509"; then come "^", the application text, "_", the extra text and
    // ".png".
    const auto name = RemoteFileName(L("me@example.org"), QTime(7, 5, 9), L("Zendrel App 3.3"),
                                     L("egorqtunzletnjx"));
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, L("me@example.org070509^Zendrel App 3.3_egorqtunzletnjx.png"));

    // An empty address is accepted and leaves the name starting with the time, here "235958".
    const auto evening = RemoteFileName(QString(), QTime(23, 59, 58), L("App"), L("x"));
    ASSERT_TRUE(evening.has_value());
    EXPECT_EQ(*evening, L("235958^App_x.png"));
}

TEST(RemoteFileNameTest, AnyAddressLength)
{
    // A 10012-character address must pass whole, so the function imposes no length cap of its own.
    const QString address = QString(10000, QLatin1Char('a')) + L("@example.org");
    const auto name =
        RemoteFileName(address, QTime(12, 0, 0), L("Zendrel App 3.3"), L("egorqtunzletnjx"));
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->startsWith(address + L("120000^")));
    EXPECT_TRUE(name->endsWith(L("^Zendrel App 3.3_egorqtunzletnjx.png")));
    // The anchored pattern checks that nothing was inserted or dropped between the parts and that
    // the time is exactly six digits.
    static const QRegularExpression shape(
        QStringLiteral("^a{10000}@example\\.org\\d{6}\\^Zendrel App 3\\.3_egorqtunzletnjx\\.png$"));
    EXPECT_TRUE(shape.match(*name).hasMatch());
}

TEST(RemoteFileNameTest, RefusesAddressesThatMakeAPath)
{
    // Refused addresses contain a slash, two dots in a row, or a control character (LF, CR, NUL,
    // tab, DEL). A refusal comes back as an empty optional, not as a cleaned-up name.
    const QString refused[] = {L("a/b@x"),
                               L("/etc"),
                               L("..@x"),
                               L("a..b@x"),
                               L("x\n@y"),
                               L("x\r@y"),
                               QString(QChar(0)) + L("@y"),
                               L("tab\t@y"),
                               L("del\x7f@y")};
    for (const QString& address : refused) {
        EXPECT_FALSE(
            RemoteFileName(address, QTime(1, 2, 3), L("Zendrel App 3.3"), L("e")).has_value())
            << qPrintable(address);
    }
    // A single dot and other punctuation are ordinary address characters.
    EXPECT_TRUE(RemoteFileName(L("first.last+tag@ex-ample.org"), QTime(1, 2, 3), L("A"), L("e"))
                    .has_value());
    // An invalid default-constructed QTime is refused as well.
    EXPECT_FALSE(RemoteFileName(L("a@x"), QTime(), L("A"), L("e")).has_value());
}

} // namespace
