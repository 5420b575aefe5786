// The Bug button: the reporter over the main window, sending with the
// program's own account to the FTP server that ZENDREL_FTP names.
#include "FtpServer.h"
#include "WindowTestSupport.h"
#include "bugreport/ui/CAnimatedButton.h"
#include "bugreport/ui/CSendDlg.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace windowtest;

namespace {

// A catalogue with a single entry, Chess at Arena, which each test opens the window with.
const QByteArray kOne = ListLine(QStringLiteral("Chess"), QStringLiteral("Arena"));

// Every CSendDlg that the Bug button creates during a test is wired by the creation hook. It gets
// a fixed picture as its screenshot, and its message boxes are recorded as text instead of being
// shown, so nothing modal blocks the run.
class BugButtonTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The capture period is set through ZENDREL_PERIODS before any reporter exists, and
        // TearDown unsets it, so later tests see the default.
        qputenv("ZENDREL_PERIODS", "capture=20");
        // The offscreen platform has no screen to grab: a picture stands in.
        screen_ = QImage(320, 200, QImage::Format_RGB32);
        // A single flat colour, so the uploaded image can be compared with screen_ pixel for
        // pixel.
        screen_.fill(QColor(200, 30, 90));
        // The hook runs once for each reporter created. It stores the dialog in a QPointer, which
        // goes null when the dialog is destroyed.
        CSendDlg::SetCreationHookForTesting([this](CSendDlg& report) {
            report_ = &report;
            report.SetScreenGrabber([this] { return screen_; });
            // Each box becomes one "caption: text" entry, in the order shown.
            report.SetMessageBoxHandler([this](const QString& text, const QString& caption) {
                messages_.push_back(caption + QStringLiteral(": ") + text);
            });
        });
    }
    void TearDown() override
    {
        // The hook is cleared so that a reporter created after this fixture is gone cannot call
        // back into a destroyed `this`.
        CSendDlg::SetCreationHookForTesting({});
        qunsetenv("ZENDREL_PERIODS");
        // Only one test sets ZENDREL_FTP, but it is unset for every test so the address never
        // leaks into the next one.
        qunsetenv("ZENDREL_FTP");
        WindowTest::TearDown();
    }
    // Runs `steps` inside the reporter's own loop once the Bug button opened it;
    // closes a reporter still open after them, so the button always returns.
    void ClickBugThen(std::function<void()> steps)
    {
        // The zero timer is queued before the click and fires inside the reporter's own loop, when
        // report_ is already set. If no reporter was created, report_ is null and the steps are
        // skipped.
        QTimer::singleShot(0, &Window(), [this, steps] {
            if (report_)
                steps();
            // Closing here ends the reporter's loop. Without it, Click below would wait forever on
            // a dialog the steps left open.
            if (report_ && !report_->Closed())
                report_->CloseReport();
        });
        // Click returns only after the reporter's loop has ended.
        Click(ControlId::kBugButton);
    }
    void ReportClick(const char* name)
    {
        // The button is found by object name, so `name` must match a child of the reporter.
        QTest::mouseClick(report_->findChild<CAnimatedButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    }

    QImage screen_;
    // A QPointer rather than a plain pointer, so a test can check whether the dialog has been
    // freed.
    QPointer<CSendDlg> report_;
    QStringList messages_;
};

TEST_F(BugButtonTest, ReportReachesTheConfiguredServer)
{
    testsupport::TempFolder remote;
    testsupport::FtpServer ftp;
    // Start answers the listening port. A value of zero or less means the server did not start,
    // and the test stops there.
    const int port = ftp.Start(remote.Path(), QStringLiteral("reports@zendrel.example"),
                               QStringLiteral("Tq8rLm2VxK4hZc9"));
    ASSERT_GT(port, 0);
    // The reporter is pointed at the local server as host:port.
    qputenv("ZENDREL_FTP", "127.0.0.1:" + QByteArray::number(port));
    CZendrelDlg& window = Open(kOne);
    // The state is read inside the reporter's loop, because by the time Click returns the window
    // is enabled again.
    bool parentDisabled = false;
    ClickBugThen([&] {
        parentDisabled = !window.isEnabled();
        EXPECT_EQ(report_->windowTitle(), QStringLiteral("Send Bug Report"));
        // Both address fields get the same text.
        for (const char* field : {"email", "verify"})
            report_->findChild<QLineEdit*>(QString::fromLatin1(field))
                ->setText(QStringLiteral("me@x.org"));
        report_->findChild<QPlainTextEdit*>(QStringLiteral("description"))
            ->setPlainText(QStringLiteral("The list is empty."));
        ReportClick("capture");
        // The test waits up to five seconds for the grab, then sends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return report_->ScreenshotTaken(); }, 5000));
        ReportClick("send");
        // Up to thirty seconds for the upload. Either outcome counts: the dialog freed, or the
        // dialog closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !report_ || report_->Closed(); }, 30000));
    });
    EXPECT_TRUE(parentDisabled);
    EXPECT_TRUE(window.isEnabled()) << "enabled again once the reporter is gone";
    // Exactly one box, the success notice. Any error box would add an entry here.
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Bug Report Sent!: All done!")});
    const QStringList files = QDir(remote.Path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The uploaded file name begins with the address typed into the form.
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("me@x.org")));
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("^Zendrel App 3.3_egorqtunzletnjx.png")));
    const QImage uploaded(remote.File(files[0]));
    // Only the top-left 320 by 200 region is compared with the grabbed picture, after the width is
    // checked.
    ASSERT_EQ(uploaded.width(), 320);
    EXPECT_EQ(uploaded.copy(0, 0, 320, 200), screen_);
}

TEST_F(BugButtonTest, ClosingTheMainWindowClosesTheReporterFirst)
{
    CZendrelDlg& window = Open(kOne);
    bool reporterClosed = false;
    ClickBugThen([&] {
        // The main window is closed while the reporter's loop is still running.
        window.close();
        // Read right after close returns, which shows the reporter is closed during the main
        // window's close and not later.
        reporterClosed = report_->Closed();
    });
    EXPECT_TRUE(reporterClosed);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(report_.isNull()) << "libBRLaunch returned and freed its window";
}

} // namespace
