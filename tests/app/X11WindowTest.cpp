// The real program on a real X server with a window manager: the start-up
// topmost state as the window manager sees it, and a close through it.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using testsupport::TempFolder;

// An Xvfb display of its own with openbox on it, so no other test's
// windows or window manager interfere. The server never resets: without
// -noreset it restarts when the probing xprop disconnects, and a client
// connecting just then (openbox, Zendrel) is refused.
class Desktop {
public:
    bool Start()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            display_ = QStringLiteral(":%1").arg(300 + (getpid() + attempt * 7) % 600);
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + display_.mid(1)))
                continue;
            xvfb_.start(QStringLiteral("Xvfb"),
                        {display_, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("800x600x24")});
            if (!xvfb_.waitForStarted(5000))
                return false;
            if (QTest::qWaitFor([&] { return Ask({QStringLiteral("-root")}).exitCode == 0; }, 5000))
                break;
            xvfb_.kill();
            xvfb_.waitForFinished();
        }
        if (xvfb_.state() != QProcess::Running)
            return false;
        openbox_.setProcessEnvironment(Environment());
        openbox_.start(QStringLiteral("openbox"), {});
        return openbox_.waitForStarted(5000) &&
               QTest::qWaitFor(
                   [&] {
                       return Ask({QStringLiteral("-root"),
                                   QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                           .out.contains("window id");
                   },
                   10000);
    }
    ~Desktop()
    {
        for (QProcess* p : {&openbox_, &xvfb_}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished();
        }
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        return env;
    }
    // xprop on this display.
    testsupport::RunResult Ask(const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStringLiteral("xprop"), args);
        testsupport::RunResult r;
        if (p.waitForFinished(5000)) {
            r.exitCode = p.exitCode();
            r.out = p.readAllStandardOutput();
        }
        return r;
    }
    // The ids of the shown windows titled exactly "Zendrel".
    QByteArray MainWindowIds() const
    {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^Zendrel$")});
        return p.waitForFinished(5000) ? p.readAllStandardOutput().trimmed() : QByteArray();
    }
    QByteArray MainWindowState() const
    {
        return Ask({QStringLiteral("-name"), QStringLiteral("Zendrel"),
                    QStringLiteral("_NET_WM_STATE")})
            .out;
    }

private:
    QString display_;
    QProcess xvfb_;
    QProcess openbox_;
};

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop_.Start())
            GTEST_FAIL() << "no Xvfb with openbox";
        program_.Write(
            QStringLiteral("gnames.txt"),
            "Chess#Arena#Chess Quibbit - Arena#Chess.exe#ArenaChessSetup#0x0#1/1/2020#Notes.\r\n");
    }
    void StartZendrel(const QByteArray& ini)
    {
        program_.Write(QStringLiteral("Zendrel.ini"), "[SOUND]\r\nPlaySoundOnStart:=0\r\n" + ini);
        QProcessEnvironment env = desktop_.Environment();
        env.insert(QStringLiteral("ZENDREL_HOME"), program_.Path());
        env.insert(QStringLiteral("HOME"), home_.Path());
        env.insert(QStringLiteral("ZENDREL_PERIODS"), QStringLiteral("112=1500"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        zendrel_.setProcessEnvironment(env);
        zendrel_.start(QStringLiteral(ZENDREL_APP), {});
        ASSERT_TRUE(zendrel_.waitForStarted(5000));
        // Qt sets the state before it maps the window: wait for both.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return desktop_.MainWindowState().contains("_NET_WM_STATE") &&
                       !desktop_.MainWindowIds().isEmpty();
            },
            30000))
            << "the main window did not appear; Zendrel printed:\n"
            << zendrel_.readAllStandardError().toStdString();
    }
    void TearDown() override
    {
        if (zendrel_.state() != QProcess::NotRunning) {
            zendrel_.kill();
            zendrel_.waitForFinished();
        }
    }

    Desktop desktop_;
    TempFolder program_;
    TempFolder home_;
    QProcess zendrel_;
};

TEST_F(X11WindowTest, TopmostForTheFirstPeriodThenNormalWithoutBeingRemapped)
{
    StartZendrel("");
    const QByteArray ids = desktop_.MainWindowIds();
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_FALSE(ids.contains('\n')) << "one main window";
    EXPECT_TRUE(desktop_.MainWindowState().contains("_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !desktop_.MainWindowState().contains("_NET_WM_STATE_ABOVE"); }, 10000));
    const QByteArray mapState =
        desktop_
            .Ask({QStringLiteral("-name"), QStringLiteral("Zendrel"), QStringLiteral("WM_STATE")})
            .out;
    EXPECT_TRUE(mapState.contains("Normal")) << mapState.constData();
    EXPECT_EQ(desktop_.MainWindowIds(), ids) << "the same window, never re-created";
    EXPECT_EQ(zendrel_.state(), QProcess::Running);
}

TEST_F(X11WindowTest, AlwaysOnTopStaysAbove)
{
    StartZendrel("[GENERAL]\r\nAlwaysOnTop2:=1\r\n");
    QTest::qWait(2500);
    EXPECT_TRUE(desktop_.MainWindowState().contains("_NET_WM_STATE_ABOVE"));
}

} // namespace
