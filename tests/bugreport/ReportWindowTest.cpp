// The report window on an X server of its own (1366 x 768, so the capture
// loses its six rightmost columns), sending to a local FTP server.
#include "FtpServer.h"
#include "PrivateXvfb.h"
#include "TestSupport.h"
#include "bugreport/ReportImage.h"
#include "bugreport/ReportText.h"
#include "bugreport/ui/BRLaunch.h"
#include "bugreport/ui/CAnimatedButton.h"
#include "bugreport/ui/CSendDlg.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using testsupport::TempFolder;

namespace {

const QString kUser = QStringLiteral("reports@zendrel.example");
const QString kPassword = QStringLiteral("Tq8rLm2VxK4hZc9");
const QString kEmail = QStringLiteral("me@x.org");
const QByteArray kSettings = "[GENERAL]\r\nInstallDir:=/home/me/Games\r\n";

// Xvfb started with -displayfd, then the Qt application on it.
class XDisplay : public testing::Environment {
public:
    // Runs once for the whole test program, before any test, so every test shares one 1366x768
    // 24-bit display and one QApplication.
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.Start(QStringLiteral("1366x768x24"))) << "no Xvfb";
        // argc and argv are static because QApplication keeps references to them for its whole
        // lifetime; locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "bugreport_window_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        // The application is deleted before the display it is connected to is stopped.
        delete app_;
        xvfb_.Stop();
    }

private:
    testsupport::PrivateXvfb xvfb_;
    QApplication* app_ = nullptr;
};

// Registering during static initialization makes gtest run this environment around all tests;
// gtest takes ownership of the object.
const auto* const kDisplay = testing::AddGlobalTestEnvironment(new XDisplay);

// Remembers what was opened; answers with a preset error.
class RecordingOpener : public platform::Opener {
public:
    // Records every target and returns the preset error. The dialog treats 0 as success, and the
    // double-click test sets 2 to force the viewer failure message.
    int Open(const QString& target) override
    {
        opened.push_back(target);
        return error;
    }
    std::vector<QString> opened;
    int error = 0;
};

struct Message {
    QString text;
    QString caption;
};

// A full-screen backdrop with a pattern, under a report window over a
// "game" window that stands in for the caller's.
class ReportWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qApp);
        // Points the dialog's home at program_, where the settings file that goes into the report
        // is written below.
        qputenv("ZENDREL_HOME", program_.Path().toLocal8Bit());
        // Short capture and stall periods keep captures and failing uploads quick.
        qputenv("ZENDREL_PERIODS", "capture=50,stall=1000");
        program_.Write(QStringLiteral("Zendrel.ini"), kSettings);

        // A full-screen backdrop in a single colour, (20, 140, 60), lets the capture test tell
        // from one pixel that the report window was hidden when the screen was taken.
        backdrop_ = std::make_unique<QWidget>();
        backdrop_->setGeometry(QGuiApplication::primaryScreen()->geometry());
        backdrop_->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(20, 140, 60));
        backdrop_->setPalette(palette);
        backdrop_->show();
        // The 200x120 game window at (20, 20) serves as both parent and game window, so its title
        // and class appear in the report text.
        game_ = std::make_unique<QWidget>();
        game_->setWindowTitle(QStringLiteral("Game Board"));
        game_->setGeometry(20, 20, 200, 120);
        game_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(game_.get()));
        // Every test starts with a dialog on port 9. Tests that need a reachable server call Open
        // again with their own port, which replaces this dialog.
        Open("9");
    }
    // The dialog goes first, then the game window it uses as parent, then the backdrop; the
    // environment variables are cleared so they do not reach the next test.
    void TearDown() override
    {
        dialog_.reset();
        game_.reset();
        backdrop_.reset();
        qunsetenv("ZENDREL_PERIODS");
        qunsetenv("ZENDREL_HOME");
    }

    // Builds fresh arguments and a new dialog on each call; assigning dialog_ destroys any earlier
    // one. Message boxes are recorded in messages_ instead of being shown, opened files go to
    // opener_, and desktopFolder_ is read each time the dialog asks for the desktop, so a test can
    // redirect it.
    void Open(const QByteArray& port, const QString& password = kPassword)
    {
        ReportArguments args;
        args.parentWindow = game_.get();
        args.gameWindow = game_.get();
        args.appText = "Zendrel App 3.3";
        args.ftpHost = "127.0.0.1";
        args.ftpPort = port.toInt();
        args.ftpUser = kUser.toLatin1();
        args.ftpPassword = password.toLatin1();
        args.extraText = "egorqtunzletnjx";
        dialog_ = std::make_unique<CSendDlg>(args);
        dialog_->SetMessageBoxHandler([this](const QString& text, const QString& caption) {
            messages_.push_back({text, caption});
        });
        dialog_->SetOpener(&opener_);
        dialog_->SetDesktopFolder([this] { return desktopFolder_; });
        dialog_->Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    // Finds a control by object name. It returns null when there is no such child of that type, so
    // callers that dereference it rely on the name being right.
    template <typename T> T* Child(const char* name)
    {
        return dialog_->findChild<T*>(QString::fromLatin1(name));
    }
    // An ASSERT in a helper only ends the helper, so a missing button records a failure while the
    // test goes on.
    void Click(const char* button)
    {
        auto* target = Child<CAnimatedButton>(button);
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton);
    }
    void Fill(const QString& email, const QString& verify, const QString& description)
    {
        Child<QLineEdit>("email")->setText(email);
        Child<QLineEdit>("verify")->setText(verify);
        Child<QPlainTextEdit>("description")->setPlainText(description);
    }
    // The dialog hides itself for the capture and shows itself again when done. The test waits for
    // both changes in that order, then checks the screenshot flag; a dialog that never hides fails
    // the first wait within 5 s.
    void Capture()
    {
        Click("capture");
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_->isVisible(); }, 10000));
        ASSERT_TRUE(dialog_->ScreenshotTaken());
    }
    // Clicks Send and waits for the run's closing message box.
    Message SendAndWait(int timeoutMs = 30000)
    {
        // Counts the messages first, so only boxes raised by this click are considered.
        const std::size_t before = messages_.size();
        Click("send");
        (void)QTest::qWaitFor([&] { return messages_.size() > before; }, timeoutMs);
        // The first new message is the run's outcome. On timeout an empty Message comes back, so
        // the caller's comparison reports the failure.
        return messages_.size() > before ? messages_[before] : Message{};
    }
    QString Status() { return Child<QLabel>("status")->text(); }

    // The report picture as the capture should have made it.
    QImage ExpectedReport(const QString& description, const QByteArray& settings) const
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // One DPI value: the mean of the rounded horizontal and vertical logical DPI,
        // integer-divided; at 96 and 96 it is 96.
        const int dpi =
            (qRound(screen->logicalDotsPerInchX()) + qRound(screen->logicalDotsPerInchY())) / 2;
        // Same layout as SystemInfoText, with the game window's frame size and the class QWidget,
        // followed by the description, a blank line, and the settings decoded as local 8-bit text.
        const QString text =
            QStringLiteral("Application k: Zendrel App 3.3\nGame Window: Game Board (%1x%2)\n"
                           "Game Window Class: QWidget\nDesktop Size: 1366x768\nDesktop BPP: 24\n"
                           "Desktop DPI: %3\nOperating System: ")
                .arg(game_->frameGeometry().width())
                .arg(game_->frameGeometry().height())
                .arg(dpi) +
            bugreport::OsName() + QStringLiteral("\n\n") + description + QStringLiteral("\n\n") +
            QString::fromLocal8Bit(settings);
        // Draws that text under the dialog's own screenshot, so this compares only the text
        // drawing, not the capture itself.
        return bugreport::ComposeReportImage(dialog_->Screenshot(), text);
    }

    // QDir::Files without QDir::Hidden leaves out directories and dot files, so only uploaded
    // reports are listed.
    QStringList RemoteFiles() const { return QDir(remote_.Path()).entryList(QDir::Files); }

    TempFolder program_;
    TempFolder remote_;
    TempFolder desktop_;
    // desktop_ is declared above, so its path exists when this initializer runs.
    QString desktopFolder_ = desktop_.Path();
    testsupport::FtpServer ftp_;
    RecordingOpener opener_;
    std::vector<Message> messages_;
    std::unique_ptr<QWidget> backdrop_;
    std::unique_ptr<QWidget> game_;
    // Declared after game_, so even implicit destruction removes the dialog before the window it
    // uses as parent.
    std::unique_ptr<CSendDlg> dialog_;
};

TEST_F(ReportWindowTest, OpensOverItsParentWithTheParentDisabled)
{
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Send Bug Report"));
    // The window has a fixed size of 399x589; each picture button is 96x24 and takes no keyboard
    // focus.
    EXPECT_EQ(dialog_->size(), QSize(399, 589));
    // The parent is disabled while the dialog is open and is enabled again once Cancel closes it.
    EXPECT_FALSE(game_->isEnabled());
    EXPECT_TRUE(dialog_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Child<QWidget>("progress")->isVisible());
    for (const char* name : {"send", "capture", "cancel"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Child<QWidget>(name)->size(), QSize(96, 24));
        EXPECT_EQ(Child<QWidget>(name)->focusPolicy(), Qt::NoFocus);
    }
    Click("cancel");
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog_->Closed(); }, 5000));
    EXPECT_TRUE(game_->isEnabled());
}

TEST_F(ReportWindowTest, AScreenReaderNamesThePictureButtonsAndPressesThem)
{
    const struct {
        const char* button;
        const char* spoken;
    } buttons[] = {
        {"send", "Send Bug Report"}, {"capture", "Capture Screen"}, {"cancel", "Cancel"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        // Each picture button must present itself to assistive tools as a Button with a spoken
        // name and a press action.
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(Child<QWidget>(b.button));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_EQ(accessible->text(QAccessible::Name), QLatin1String(b.spoken));
        ASSERT_NE(accessible->actionInterface(), nullptr);
        EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    // Pressing through the accessibility action, not the mouse, must run the same capture and
    // cancel handling.
    const auto press = [this](const char* button) {
        QAccessible::queryAccessibleInterface(Child<QWidget>(button))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    };
    press("capture");
    // A capture is complete only once the screenshot flag is set and the dialog is visible again.
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog_->ScreenshotTaken(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog_->isVisible(); }, 10000));
    press("cancel");
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog_->Closed(); }, 5000));
}

TEST_F(ReportWindowTest, SendRefusals)
{
    // The cases show the checks made before sending: both addresses must match exactly, including
    // case; an address needs a dot and may contain no slash or ".."; the description may not be
    // empty; and a screenshot must have been taken.
    const struct {
        const char* what;
        QString email;
        QString verify;
        QString description;
        bool capture;
        const char* refusal;
    } cases[] = {
        {"differ in the last character", QStringLiteral("me@x.org"), QStringLiteral("me@x.orh"),
         QStringLiteral("d"), true, "The E-Mail addresses entered do not match!"},
        {"differ in case", QStringLiteral("me@x.org"), QStringLiteral("Me@x.org"),
         QStringLiteral("d"), true, "The E-Mail addresses entered do not match!"},
        {"both empty",
         {},
         {},
         QStringLiteral("d"),
         true,
         "The E-Mail address entered is not valid!"},
        {"no dot", QStringLiteral("me@xorg"), QStringLiteral("me@xorg"), QStringLiteral("d"), true,
         "The E-Mail address entered is not valid!"},
        {"makes a path", QStringLiteral("../me@x.org"), QStringLiteral("../me@x.org"),
         QStringLiteral("d"), true, "The E-Mail address entered is not valid!"},
        {"slash", QStringLiteral("a/b@x.org"), QStringLiteral("a/b@x.org"), QStringLiteral("d"),
         true, "The E-Mail address entered is not valid!"},
        {"no description", kEmail, kEmail, {}, true, "Please enter a description of the problem!"},
        {"no capture", kEmail, kEmail, QStringLiteral("d"), false,
         "Please capture a screenshot of the problem!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reopens the dialog so no earlier capture or text carries over; cases that need
        // a capture take it before filling the fields.
        Open("9");
        if (c.capture)
            Capture();
        Fill(c.email, c.verify, c.description);
        const Message refusal = SendAndWait(5000);
        EXPECT_EQ(refusal.text, QString::fromLatin1(c.refusal));
        EXPECT_EQ(refusal.caption, QStringLiteral("Cannot Send Report"));
        EXPECT_TRUE(Child<QWidget>("send")->isEnabled()) << "no run started";
        // The status also stays empty, so no step of the upload was announced.
        EXPECT_TRUE(Status().isEmpty());
    }
}

TEST_F(ReportWindowTest, CaptureKeepsTheWindowOutAndCutsTo1360)
{
    Fill(kEmail, kEmail, QStringLiteral("The board froze.\nTwice."));
    // The frame is read before the capture, so its centre is a point the report window covered.
    const QRect windowArea = dialog_->frameGeometry();
    Capture();
    const QImage shot = dialog_->Screenshot();
    EXPECT_EQ(shot.size(), QSize(1360, 768));
    EXPECT_EQ(QColor(shot.pixel(windowArea.center())), QColor(20, 140, 60))
        << "the report window was hidden for the capture";
    EXPECT_TRUE(game_->isEnabled()) << "the parent stays enabled after a capture";

    const QImage report = dialog_->ReportImage();
    ASSERT_EQ(report.width(), 1360);
    // The report picture starts with the screenshot unchanged in its top 768 rows; the text is
    // drawn below it.
    EXPECT_EQ(report.copy(0, 0, 1360, 768), shot);
    const QImage expected = ExpectedReport(QStringLiteral("The board froze.\nTwice."), kSettings);
    ASSERT_EQ(report.size(), expected.size());
    // The full image must equal, pixel for pixel, the one rebuilt from the same screenshot and the
    // expected text.
    EXPECT_TRUE(report == expected) << "system information, description and settings drawn";
}

TEST_F(ReportWindowTest, DoubleClickShowsTheScreenshotPart)
{
    auto* preview = Child<QWidget>("preview");
    QTest::mouseDClick(preview, Qt::LeftButton);
    EXPECT_TRUE(opener_.opened.empty()) << "nothing before a capture";

    Fill(kEmail, kEmail, QStringLiteral("d"));
    Capture();
    QTest::mouseDClick(preview, Qt::LeftButton);
    ASSERT_EQ(opener_.opened.size(), 1u);
    // The opener received the path of an image file that loads back as the screenshot once both
    // are in RGB32.
    const QImage shown(opener_.opened[0]);
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), dialog_->Screenshot());
    // A successful viewer leaves no status and raises no message.
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_TRUE(messages_.empty());

    // A nonzero error from the opener, here 2, must show up as a message box.
    opener_.error = 2;
    QTest::mouseDClick(preview, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, QStringLiteral("Unable to open default image viewer!"));
    EXPECT_EQ(messages_[0].caption, QStringLiteral("Unable to view image"));
}

TEST_F(ReportWindowTest, ReportArrivesUnderItsNameAndTheWindowCloses)
{
    // A plain FTP server over remote_ with the right credentials; the dialog is reopened on its
    // port.
    const int port = ftp_.Start(remote_.Path(), kUser, kPassword);
    ASSERT_GT(port, 0);
    Open(QByteArray::number(port));
    Fill(kEmail, kEmail, QStringLiteral("Scores vanish."));
    Capture();
    // Kept before the extra typing, so the uploaded picture can be compared with the state at
    // capture time.
    const QImage report = dialog_->ReportImage();
    // Typed after the capture, without leaving the field: not in the picture.
    Child<QPlainTextEdit>("description")->setFocus();
    QTest::keyClicks(Child<QPlainTextEdit>("description"), QStringLiteral(" More"));
    // Taken before sending, because a successful send deletes the local PNG.
    const QString pngPath = dialog_->ImagePath();
    // UTC time just before the send, used to check the hhmmss stamp in the remote name.
    const QDateTime before = QDateTime::currentDateTimeUtc();

    const Message done = SendAndWait();
    EXPECT_EQ(done.text, QStringLiteral("All done!"));
    EXPECT_EQ(done.caption, QStringLiteral("Bug Report Sent!"));
    // After the success box the dialog closes and the parent is enabled again.
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog_->Closed(); }, 5000));
    EXPECT_TRUE(game_->isEnabled());
    EXPECT_FALSE(QFile::exists(pngPath));

    const QStringList files = RemoteFiles();
    // Exactly one file arrives, named address, six-digit time, "^", application text, "_", extra
    // text and ".png".
    ASSERT_EQ(files.size(), 1);
    const QRegularExpression name(QStringLiteral(
        "^me@x\\.org(\\d\\d)(\\d\\d)(\\d\\d)\\^Zendrel App 3\\.3_egorqtunzletnjx\\.png$"));
    const QRegularExpressionMatch match = name.match(files[0]);
    ASSERT_TRUE(match.hasMatch()) << files[0].toStdString();
    const QTime stamp(match.captured(1).toInt(), match.captured(2).toInt(),
                      match.captured(3).toInt());
    // The stamp must be within 5 seconds of the time read before sending, which allows for the
    // run's duration.
    EXPECT_LE(std::abs(before.time().secsTo(stamp)), 5) << "UTC time of the send";

    QImage uploaded(remote_.File(files[0]), "PNG");
    ASSERT_FALSE(uploaded.isNull()) << "a valid PNG";
    EXPECT_EQ(uploaded.format(), QImage::Format_RGB32) << "RGB without alpha";
    // The upload must decode as a PNG without alpha and equal the picture made at capture time, so
    // the later typing did not change it.
    EXPECT_EQ(uploaded, report);
}

TEST_F(ReportWindowTest, FailedRunsLeaveNumberedCopiesAndMayBeRetried)
{
    // A screenshot1.png already on the desktop makes the copies take the next free numbers, 2 and
    // then 3, and it must stay untouched.
    desktop_.Write(QStringLiteral("screenshot1.png"), "taken");
    // A port with no listener, so every send fails at connect.
    Open(QByteArray::number(testsupport::ClosedPort()));
    Fill(kEmail, kEmail, QStringLiteral("d"));
    Capture();
    const QImage report = dialog_->ReportImage();
    for (int number : {2, 3}) {
        SCOPED_TRACE(number);
        messages_.clear();
        const Message failed = SendAndWait();
        EXPECT_EQ(failed.text, QStringLiteral("Unable to connect to the remote server!"));
        EXPECT_EQ(failed.caption, QStringLiteral("Bug Report Failed!"));
        // Each failed run raises two boxes: the short failure first, then the explanation that
        // names the desktop copy.
        ASSERT_TRUE(QTest::qWaitFor([this] { return messages_.size() >= 2; }, 5000));
        const QString copy = QStringLiteral("screenshot%1.png").arg(number);
        EXPECT_EQ(messages_[1].text,
                  QStringLiteral("We were unable to send your bug report:\n   (Unable to connect "
                                 "to the remote server!)\n\nYour screen capture has been saved to "
                                 "your desktop with the filename \"%1\".\nPlease email this file "
                                 "as an attachment to \"support@zendrel.example\".")
                      .arg(copy));
        EXPECT_EQ(messages_[1].caption, QStringLiteral("Bug Report Failed!"));
        // The desktop copy holds the same picture as the one made at capture time.
        EXPECT_EQ(QImage(desktop_.File(copy)), report);
        EXPECT_FALSE(dialog_->Closed());
        // After a failure the dialog stays open with every control enabled, so the user can send
        // again.
        for (const char* control : {"send", "capture", "cancel", "email", "description"})
            EXPECT_TRUE(Child<QWidget>(control)->isEnabled()) << control;
        EXPECT_TRUE(Status().isEmpty());
        // The user may change the fields and send again without a new capture.
        Fill(QStringLiteral("other@x.org"), QStringLiteral("other@x.org"), QStringLiteral("e"));
    }
    // The earlier file still holds its five bytes.
    EXPECT_EQ(desktop_.Read(QStringLiteral("screenshot1.png")), QByteArray("taken"));
}

TEST_F(ReportWindowTest, UploadFailuresAndTheirTexts)
{
    const int port = ftp_.Start(remote_.Path(), kUser, kPassword);
    ASSERT_GT(port, 0);
    testsupport::SilentListener silent;
    // Two ways to fail at connecting, both with the same text: a rejected password, and a listener
    // that accepts but never answers until the 1000 ms stall period set in SetUp runs out.
    const struct {
        const char* what;
        int port;
        QString password;
        const char* failure;
    } cases[] = {
        {"wrong password", port, QStringLiteral("wrong"),
         "Unable to connect to the remote server!"},
        {"server accepts and stalls", silent.Port(), kPassword,
         "Unable to connect to the remote server!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(QByteArray::number(c.port), c.password);
        Fill(kEmail, kEmail, QStringLiteral("d"));
        Capture();
        messages_.clear();
        const Message failed = SendAndWait();
        EXPECT_EQ(failed.text, QString::fromLatin1(c.failure));
        EXPECT_TRUE(Child<QWidget>("send")->isEnabled());
    }
    // Neither run may leave a file on the server.
    EXPECT_TRUE(RemoteFiles().isEmpty());
}

TEST_F(ReportWindowTest, DesktopThatCannotBeWritten)
{
    desktop_.Write(QStringLiteral("plain-file"), "x");
    // The desktop folder points at a plain file, so writing the numbered copy into it must fail.
    desktopFolder_ = desktop_.File(QStringLiteral("plain-file"));
    Open(QByteArray::number(testsupport::ClosedPort()));
    Fill(kEmail, kEmail, QStringLiteral("d"));
    Capture();
    SendAndWait();
    ASSERT_TRUE(QTest::qWaitFor([this] { return messages_.size() >= 2; }, 5000));
    // The second box reports the save failure in place of the usual explanation.
    EXPECT_EQ(messages_[1].text, QStringLiteral("Unable to save the screenshot to the desktop!"));
    EXPECT_EQ(messages_[1].caption, QStringLiteral("Bug Report Failed!"));
    EXPECT_TRUE(Child<QWidget>("send")->isEnabled());
}

TEST_F(ReportWindowTest, OversizedInputNeitherCrashesNorFreezes)
{
    const int port = ftp_.Start(remote_.Path(), kUser, kPassword);
    ASSERT_GT(port, 0);
    // A settings file of random bytes, larger than anything real.
    QByteArray settings(3 * 1024 * 1024, Qt::Uninitialized);
    // Repeatable bytes from 0 to 250, control characters and high bytes included, without a random
    // generator.
    for (qsizetype i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<char>((i * 7919) % 251);
    program_.Write(QStringLiteral("Zendrel.ini"), settings);
    QString description;
    // About a mebibyte of numbered words mixed with tabs, control characters and escape sequences;
    // the loop stops once the length reaches 1048576.
    for (int i = 0; description.size() < 1024 * 1024; ++i)
        description += QStringLiteral("word%1\t\x01\x1b[0m ").arg(i);
    // 10000 "a"s plus "@x.org": very long, but it contains a dot and is typed the same in both
    // fields, so the dialog accepts it.
    const QString email = QString(10000, QLatin1Char('a')) + QStringLiteral("@x.org");

    Open(QByteArray::number(port));
    Fill(email, email, description);
    // The window must keep answering while the picture is built and sent.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    // A 20 ms timer records the longest time between its ticks. While the event loop is blocked no
    // ticks arrive, so the longest gap measures how long the window stopped answering.
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, &ticker,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start();
    Capture();
    // A 60 s timeout, since building and sending the oversized picture takes longer than usual.
    const Message end = SendAndWait(60000);
    ticker.stop();
    EXPECT_EQ(end.caption, QStringLiteral("Bug Report Failed!")) << end.text.toStdString();
    EXPECT_EQ(end.text, QStringLiteral("Unable to open the remote file!"))
        << "a name too long for the server";
    EXPECT_TRUE(Child<QWidget>("send")->isEnabled());
    // A gap under 3 s across capture and send shows that the heavy work never held the event loop
    // for long.
    EXPECT_LT(longestGap, 3000) << "window blocked";
}

} // namespace
