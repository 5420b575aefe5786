/*
 * Runs the built shot program against plain windows that this test creates on the X server with
 * Xlib, then checks its exit code, its stdout and stderr text, and the PNG it writes. Each fixture
 * test opens its own display connection, allocates three colours, and builds a body window with a
 * marker square. It names the window through _NET_WM_NAME or WM_NAME, maps it, and then launches
 * the program with --title and --out. The written PNG is decoded with libpng's simplified API and
 * sampled at the marker, just right of it, and at the bottom-right corner. The argument tests need
 * no X server: they expect exit code 2 with usage text, or exit code 1 when DISPLAY is absent.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <png.h>
#include <string>
#include <vector>

// After gtest: Xlib defines macros (None, Bool) that its headers use as names.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

using testsupport::BuiltProgram;
using testsupport::Run;
using testsupport::RunResult;
using testsupport::TempFolder;

namespace {

// 8-bit channel values, as decoded from the PNG or as derived from the colour the X server
// granted.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Colour depths below 24 bits round the channels a little.
::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected)
{
    // Each channel may differ by at most 3: with an expected 42, a captured 40 passes and 38
    // fails.
    const auto close = [](int a, int b) { return std::abs(a - b) <= 3; };
    if (close(actual.red, expected.red) && close(actual.green, expected.green) &&
        close(actual.blue, expected.blue))
        return ::testing::AssertionSuccess();
    // Prints both triples, so the gtest output shows which channel drifted.
    return ::testing::AssertionFailure() << "got rgb(" << actual.red << "," << actual.green << ","
                                         << actual.blue << "), expected rgb(" << expected.red << ","
                                         << expected.green << "," << expected.blue << ")";
}

// The decoded image, packed row-major at 3 bytes per pixel with no row padding.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb At(int x, int y) const
    {
        // For example, with width 200, pixel (10,10) starts at (10*200+10)*3 = 6030. There is no
        // bounds check, so x and y must lie inside width by height.
        const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// Returns nullopt when the file cannot be opened or its header read, and also when decoding fails.
std::optional<Png> ReadPng(const QString& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, QFile::encodeName(path).constData()) == 0)
        return std::nullopt;
    // The format is set before sizing the buffer, so PNG_IMAGE_SIZE counts 3 bytes per pixel
    // whatever the file's own format is.
    image.format = PNG_FORMAT_RGB;
    Png png;
    png.width = int(image.width);
    png.height = int(image.height);
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 lets libpng use packed rows, which matches At. On failure the image is freed
    // here; a successful finish releases it itself.
    if (png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return png;
}

// Titles carry the process id: other test programs may share the X server.
QString UniqueTitle(const char* base)
{
    // For example "Shot Edge 4321", so a parallel test process never matches this window.
    return QStringLiteral("%1 %2").arg(QLatin1String(base)).arg(QCoreApplication::applicationPid());
}

// Tries up to 50 times, 50 ms apart (about 2.5 s), while the server may refuse connections.
// XOpenDisplay(nullptr) uses DISPLAY, and the function gives nullptr if every attempt fails.
Display* OpenDisplay()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        QThread::msleep(50);
    }
    return nullptr;
}

RunResult Shoot(const QStringList& args)
{
    // Runs the program to completion and returns its exit code, stdout and stderr.
    return Run(BuiltProgram(QStringLiteral("zendrel-shot")), args);
}

// Plain Xlib windows of known colours, placed away from the top-left corner
// where other tests' windows appear.
class ShotTest : public ::testing::Test {
protected:
    // Skips without DISPLAY. Otherwise it opens this test's connection and allocates the colours
    // that every later helper uses.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (DISPLAY is not set)";
        // Xvfb resets when its last client leaves and refuses connections
        // meanwhile: one connection held for the whole run keeps it up.
        static Display* const keeper = OpenDisplay();
        // The static keeper is opened once per process and stays open, unlike display_.
        ASSERT_NE(keeper, nullptr);
        // A fresh connection per test, closed in TearDown, so the server removes this test's
        // windows along with it.
        display_ = OpenDisplay();
        ASSERT_NE(display_, nullptr);
        // Must follow the display opening, because Allocate asks display_'s default colormap.
        body_ = Allocate(0x2a, 0x7f, 0xd4);
        marker_ = Allocate(0xe0, 0x20, 0x30);
        frame_ = Allocate(0x80, 0x80, 0x80);
    }
    // display_ stays null when SetUp skipped or failed early, hence the check.
    void TearDown() override
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }

    // The pixel value is what X draws with; rgb holds the channels the server actually granted,
    // which the PNG samples are compared against.
    struct Colour {
        unsigned long pixel = 0;
        Rgb rgb;
    };

    Colour Allocate(int red, int green, int blue)
    {
        XColor colour{};
        // Scales 0..255 to X's 0..65535 by multiplying by 257: 42 becomes 10794 and 255 becomes
        // 65535.
        colour.red = static_cast<unsigned short>(red * 257);
        colour.green = static_cast<unsigned short>(green * 257);
        colour.blue = static_cast<unsigned short>(blue * 257);
        EXPECT_NE(
            XAllocColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &colour), 0);
        // XAllocColor writes back the granted channels; shifting right by 8 returns them to 8
        // bits, so 10794 becomes 42.
        return {colour.pixel, {colour.red >> 8, colour.green >> 8, colour.blue >> 8}};
    }

    // Creates an unmapped window with no border that takes its depth and visual from the parent
    // and has the colour as its background.
    Window Create(Window parent, int x, int y, int width, int height, const Colour& colour)
    {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = colour.pixel;
        // Stay where placed even if a window manager runs.
        attributes.override_redirect = parent == DefaultRootWindow(display_) ? True : False;
        // Only top-level windows get override_redirect. Children are never placed by a window
        // manager anyway.
        return XCreateWindow(display_, parent, x, y, unsigned(width), unsigned(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWOverrideRedirect, &attributes);
    }

    // Writes _NET_WM_NAME as UTF8_STRING with 8-bit items; the length is the byte count of the
    // UTF-8 text, not the character count.
    void SetNetWmName(Window window, const QString& title)
    {
        const QByteArray utf8 = title.toUtf8();
        XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    }

    // Writes the legacy WM_NAME as a Latin-1 STRING.
    void SetWmName(Window window, const QString& title)
    {
        const QByteArray latin1 = title.toLatin1();
        XChangeProperty(display_, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.constData()),
                        int(latin1.size()));
    }

    // The body colour with a marker square in its top-left corner, so a
    // capture of the wrong area shows.
    Window CreateTarget(Window parent, int x, int y, int width, int height)
    {
        const Window target = Create(parent, x, y, width, height, body_);
        // The marker is mapped at once, but it only becomes viewable when the target itself is
        // mapped.
        XMapWindow(display_, Create(target, 0, 0, kMarker, kMarker, marker_));
        return target;
    }

    void Show(Window window)
    {
        // Raising keeps other windows from covering the area. XSync waits until the server has
        // handled every request before the program is launched.
        XMapRaised(display_, window);
        XSync(display_, False);
    }

    int ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }

    // The marker square's side in pixels; the samples in the capture test are placed relative to
    // it.
    static constexpr int kMarker = 20;
    Display* display_ = nullptr;
    Colour body_;
    Colour marker_;
    Colour frame_;
};

// The four layouts the capture test builds: a named window, a WM_NAME-only window, a titled child
// in an untitled frame, and a window cut off by the right screen edge.
enum class Naming { NetWmName, WmNameOnly, Framed, PartlyOffScreen };

// name becomes the gtest test name; title is the base passed to UniqueTitle.
struct CaptureCase {
    const char* name;
    Naming naming;
    const char* title;
};

// gtest prints parameters with this, so failures show the case name instead of raw struct bytes.
void PrintTo(const CaptureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShotCaptureTest : public ShotTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(ShotCaptureTest, SavesTheWindowAreaAsPng)
{
    const CaptureCase& c = GetParam();
    const QString title = UniqueTitle(c.title);
    // The created window is 200 by 120. Only the PartlyOffScreen case expects a narrower capture.
    int width = 200;
    const int height = 120;
    int expectedWidth = width;
    Window named = 0;
    switch (c.naming) {
    case Naming::NetWmName:
        named = CreateTarget(DefaultRootWindow(display_), 480, 300, width, height);
        // WM_NAME is set to other text, so the program can only succeed by matching _NET_WM_NAME
        // ahead of WM_NAME.
        SetNetWmName(named, title);
        SetWmName(named, QStringLiteral("something else"));
        Show(named);
        break;
    case Naming::WmNameOnly:
        named = CreateTarget(DefaultRootWindow(display_), 480, 300, width, height);
        // Only WM_NAME is set, so the program must fall back to it.
        SetWmName(named, title);
        Show(named);
        break;
    case Naming::Framed: {
        // As a window manager does: an untitled frame holding the titled client.
        const Window frame =
            Create(DefaultRootWindow(display_), 470, 280, width + 30, height + 40, frame_);
        // The titled client sits at (15,25) inside the frame, at root position (485,305). The
        // expected capture is the client's 200 by 120, not the frame's 230 by 160.
        named = CreateTarget(frame, 15, 25, width, height);
        SetNetWmName(named, title);
        // The client is mapped before the frame is shown, so a single Show makes both viewable.
        XMapWindow(display_, named);
        Show(frame);
        break;
    }
    case Naming::PartlyOffScreen:
        // The window starts 60 px before the right edge, so only 60 of its 200 columns are on
        // screen. The capture is expected to be clipped to 60 by 120, with the marker still
        // inside.
        expectedWidth = 60;
        named = CreateTarget(DefaultRootWindow(display_), ScreenWidth() - expectedWidth, 300, width,
                             height);
        SetNetWmName(named, title);
        Show(named);
        break;
    }
    // named stays 0 only if no switch case ran.
    ASSERT_NE(named, 0u);

    TempFolder folder;
    const QString out = folder.File(QStringLiteral("shot.png"));
    const RunResult r = Shoot({QStringLiteral("--title"), title, QStringLiteral("--out"), out,
                               QStringLiteral("--timeout-ms"), QStringLiteral("5000"),
                               QStringLiteral("--settle-ms"), QStringLiteral("50")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The success line must match exactly: "saved WxH screenshot of "title" to path" followed by a
    // newline.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("saved %1x%2 screenshot of \"%3\" to %4\n")
                                            .arg(expectedWidth)
                                            .arg(height)
                                            .arg(title, out));

    const std::optional<Png> png = ReadPng(out);
    ASSERT_TRUE(png.has_value()) << "no readable PNG at " << out.toStdString();
    EXPECT_EQ(png->width, expectedWidth);
    EXPECT_EQ(png->height, height);
    // (10,10) lies inside the 20 px marker, and (22,10) lies just right of it in the body. The
    // last pixel, such as (59,119) when clipped, must be body colour, so an offset or wrongly
    // sized capture fails here.
    EXPECT_TRUE(Near(png->At(kMarker / 2, kMarker / 2), marker_.rgb)) << "top-left marker";
    EXPECT_TRUE(Near(png->At(kMarker + 2, kMarker / 2), body_.rgb)) << "right of the marker";
    EXPECT_TRUE(Near(png->At(png->width - 1, png->height - 1), body_.rgb)) << "bottom-right";
}

// Test names come from name, because gtest names must be alphanumeric and the titles contain
// spaces and raw UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Titles, ShotCaptureTest,
    ::testing::Values(CaptureCase{"NetWmName", Naming::NetWmName, "Shot Net \xc3\xa9t\xc3\xa9"},
                      CaptureCase{"WmNameOnly", Naming::WmNameOnly, "Shot Caf\xc3\xa9"},
                      CaptureCase{"Framed", Naming::Framed, "Shot Framed"},
                      CaptureCase{"PartlyOffScreen", Naming::PartlyOffScreen, "Shot Edge"}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

// Starts the program before any window has the title. After 400 ms it must still be waiting within
// its 5000 ms timeout; then the window appears and must be captured at 90 by 70.
TEST_F(ShotTest, WaitsForAWindowThatAppearsLater)
{
    const QString title = UniqueTitle("Shot Later");
    TempFolder folder;
    const QString out = folder.File(QStringLiteral("later.png"));
    QProcess shot;
    shot.start(BuiltProgram(QStringLiteral("zendrel-shot")),
               {QStringLiteral("--title"), title, QStringLiteral("--out"), out,
                QStringLiteral("--timeout-ms"), QStringLiteral("5000"),
                QStringLiteral("--settle-ms"), QStringLiteral("50")});
    ASSERT_TRUE(shot.waitForStarted(5000));
    QThread::msleep(400);
    EXPECT_EQ(shot.state(), QProcess::Running) << "gave up before the window appeared";
    const Window window = CreateTarget(DefaultRootWindow(display_), 480, 300, 90, 70);
    SetNetWmName(window, title);
    Show(window);
    // Waits 10000 ms, longer than the program's own 5000 ms timeout, so a timeout shows up as a
    // failed exit rather than a hung wait.
    ASSERT_TRUE(shot.waitForFinished(10000));
    EXPECT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();
    const std::optional<Png> png = ReadPng(out);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 90);
    EXPECT_EQ(png->height, 70);
}

TEST_F(ShotTest, TimesOutWhenNoViewableWindowHasExactlyTheTitle)
{
    const QString title = UniqueTitle("Shot Missing");
    // This window is never mapped, so it is not viewable even though its title matches exactly.
    const Window hidden = CreateTarget(DefaultRootWindow(display_), 480, 300, 50, 50);
    SetNetWmName(hidden, title);
    const Window longer = CreateTarget(DefaultRootWindow(display_), 540, 300, 50, 50);
    // Here the title is only a prefix, so the match must be exact.
    SetNetWmName(longer, title + QStringLiteral(" and more"));
    Show(longer);

    TempFolder folder;
    const QString out = folder.File(QStringLiteral("missing.png"));
    QElapsedTimer timer;
    timer.start();
    const RunResult r = Shoot({QStringLiteral("--title"), title, QStringLiteral("--out"), out,
                               QStringLiteral("--timeout-ms"), QStringLiteral("300"),
                               QStringLiteral("--settle-ms"), QStringLiteral("0")});
    // With nothing matching, the run must last at least the 300 ms timeout and then fail with exit
    // 1, empty stdout, the message and no file.
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(
        QStringLiteral("no window titled \"%1\" appeared within 300 ms").arg(title)))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ShotTest, FailsWhenTheFileCannotBeWritten)
{
    const QString title = UniqueTitle("Shot Unwritable");
    const Window window = CreateTarget(DefaultRootWindow(display_), 480, 300, 40, 40);
    SetNetWmName(window, title);
    Show(window);
    TempFolder folder;
    // The parent folder does not exist, so saving fails after a successful find and the program
    // must report "cannot write" with the path.
    const QString out = folder.File(QStringLiteral("no-such-folder/shot.png"));
    const RunResult r = Shoot({QStringLiteral("--title"), title, QStringLiteral("--out"), out,
                               QStringLiteral("--timeout-ms"), QStringLiteral("5000"),
                               QStringLiteral("--settle-ms"), QStringLiteral("0")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("cannot write %1").arg(out)))
        << r.err.toStdString();
}

// These need no X server.
TEST(ShotArguments, WrongArgumentsAreUsageErrors)
{
    // In order: no arguments, missing --out, missing --title, --out without a value, a non-numeric
    // timeout, a negative settle time, and an unknown option.
    const std::vector<QStringList> cases = {
        {},
        {QStringLiteral("--title"), QStringLiteral("A")},
        {QStringLiteral("--out"), QStringLiteral("a.png")},
        {QStringLiteral("--title"), QStringLiteral("A"), QStringLiteral("--out")},
        {QStringLiteral("--title"), QStringLiteral("A"), QStringLiteral("--out"),
         QStringLiteral("a.png"), QStringLiteral("--timeout-ms"), QStringLiteral("soon")},
        {QStringLiteral("--title"), QStringLiteral("A"), QStringLiteral("--out"),
         QStringLiteral("a.png"), QStringLiteral("--settle-ms"), QStringLiteral("-5")},
        {QStringLiteral("--title"), QStringLiteral("A"), QStringLiteral("--out"),
         QStringLiteral("a.png"), QStringLiteral("--colour")},
    };
    for (const QStringList& args : cases) {
        // Tags each failure with the arguments that caused it.
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const RunResult r = Shoot(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("usage: zendrel-shot")) << r.err.toStdString();
    }
}

TEST(ShotArguments, NoDisplayIsAnError)
{
    QProcess shot;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DISPLAY is removed only from the child's environment, so the program cannot connect and must
    // exit 1.
    environment.remove(QStringLiteral("DISPLAY"));
    shot.setProcessEnvironment(environment);
    shot.start(BuiltProgram(QStringLiteral("zendrel-shot")),
               {QStringLiteral("--title"), QStringLiteral("A"), QStringLiteral("--out"),
                QStringLiteral("a.png")});
    ASSERT_TRUE(shot.waitForFinished(10000));
    EXPECT_EQ(shot.exitCode(), 1);
    EXPECT_TRUE(shot.readAllStandardError().contains("cannot open the X display"));
}

} // namespace
