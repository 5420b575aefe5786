// The window's own behaviour: topmost at start, the about item, the start
// sound, and how the skinned face renders.
#include "Periods.h"
#include "WindowTestSupport.h"
#include "skin/SkinPictures.h"
#include "skinrules/ButtonPictures.h"
#include "skinrules/FaceLayout.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace windowtest;
using testsupport::Periods;

namespace {

// A single list row, Chess on Arena, which is enough for the window to open with a selectable
// entry.
const QByteArray kOne = ListLine(QStringLiteral("Chess"), QStringLiteral("Arena"));

class BehaviourTest : public WindowTest {};

TEST_F(BehaviourTest, TopmostForTheFirstPeriodUnlessAlwaysOnTop)
{
    // The topmost-off period is set before any window opens, so each window reads 300 ms. The
    // variable is unset at the end so later tests get their usual periods.
    qputenv("ZENDREL_PERIODS", Periods({{TimerId::kTopmostOffTimer, 300}}));
    struct Case {
        const char* ini;
        bool staysOnTop;
    } cases[] = {{"", false}, {"[GENERAL]\r\nAlwaysOnTop2:=1\r\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // The start sound is turned off in every case, and each case appends its own section, so
        // the empty case leaves AlwaysOnTop2 unset.
        WriteSettings(QByteArray("[SOUND]\r\nPlaySoundOnStart:=0\r\n") + c.ini);
        CZendrelDlg& window = Open(kOne);
        // The id is kept so the test can show that dropping topmost does not re-create the native
        // window.
        const WId id = window.winId();
        EXPECT_TRUE(window.Topmost());
        if (c.staysOnTop) {
            // 600 ms is twice the 300 ms period, so a timer that had fired would already have
            // cleared the flag.
            QTest::qWait(600);
            EXPECT_TRUE(window.Topmost());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Topmost(); }, 5000));
            // Once topmost has dropped, the timer must not be left armed to fire again.
            EXPECT_FALSE(window.Timers().IsArmed(TimerId::kTopmostOffTimer));
        }
        EXPECT_TRUE(window.isVisible()) << "toggling never hides the window";
        EXPECT_EQ(window.winId(), id) << "nor re-creates it";
        Close();
    }
    qunsetenv("ZENDREL_PERIODS");
}

TEST_F(BehaviourTest, AboutItemOfTheWindowFaceShowsTheAboutBox)
{
    CZendrelDlg& window = Open(kOne);
    window.activateWindow();
    struct Case {
        const char* name;
        std::function<void()> open; // opens the face's menu as a user does
        std::function<void(QMenu*)> choose;
    } cases[] = {
        {"right click on the face, item pressed by a screen reader",
         [&] {
             // A point of the face that no control covers.
             const QPoint face(200, 60);
             // The point must be bare face; over a control, the right click would reach that
             // control instead.
             ASSERT_EQ(window.childAt(face), nullptr);
             RightClickAt(face);
         },
         [](QMenu* menu) {
             EXPECT_TRUE(PressAccessibly(menu, QStringLiteral("About Zendrel...")));
         }},
        {"menu key over a picture button, item chosen with the keyboard",
         [&] {
             Button(ControlId::kSettingsButton)->setFocus(Qt::TabFocusReason);
             QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                   Button(ControlId::kSettingsButton)->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(Button(ControlId::kSettingsButton), &key);
         },
         [](QMenu* menu) {
             // With no item active, Down lands on the first and only item offered, and Return
             // triggers it.
             QTest::keyClick(menu, Qt::Key_Down);
             QTest::keyClick(menu, Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList offered;
        QString aboutTitle;
        QString aboutText;
        // The menu and then the box run their own loops: answer them from timers.
        WhenMenuOpens(&window, [&](QMenu* menu) {
            offered = SpokenItems(menu);
            // The timer is armed before the item is chosen, because the About box's modal loop
            // blocks until it closes. After 100 ms, inside that loop, the timer reads the active
            // modal box and closes it so the test can go on.
            QTimer::singleShot(100, &window, [&] {
                QWidget* box = QApplication::activeModalWidget();
                ASSERT_NE(box, nullptr);
                aboutTitle = box->windowTitle();
                if (auto* text = box->findChild<QLabel*>(QStringLiteral("aboutText")))
                    aboutText = text->text();
                box->close();
            });
            c.choose(menu);
        });
        c.open();
        // The title stays empty until the timer has found a box, so this wait tells whether the
        // box ever appeared.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !aboutTitle.isEmpty(); }, 5000));
        EXPECT_EQ(offered, QStringList{QStringLiteral("About Zendrel...")});
        EXPECT_EQ(aboutTitle, QStringLiteral("About Zendrel"));
        EXPECT_EQ(aboutText, QStringLiteral("Zendrel, Version 3.3"));
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(BehaviourTest, TabReachesEveryShownCommandAndSpaceOrAScreenReaderPressesIt)
{
    CZendrelDlg& window = Open(kOne);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000));
    ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
    // Only visible, enabled picture buttons count, because Tab skips the others.
    QSet<QWidget*> commands;
    for (CBitmapBtn* button : window.findChildren<CBitmapBtn*>())
        if (button->isVisible() && button->isEnabled())
            commands << button;
    ASSERT_GE(commands.size(), 9);
    // Tab goes round every command once, leaving the list as well.
    QSet<QWidget*> reached;
    // Three times the number of commands leaves room for the list and any other focus stops, so
    // every command should be passed at least once.
    for (int i = 0; i < 3 * commands.size(); ++i) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    for (QWidget* command : commands)
        EXPECT_TRUE(reached.contains(command)) << command->accessibleName().toStdString();

    // Tabs on, within the same bound, until the Installed tab has focus, so Space is sent to a
    // known button.
    for (int i = 0;
         i < 3 * commands.size() && QApplication::focusWidget() != Button(ControlId::kInstalledTab);
         ++i)
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Button(ControlId::kInstalledTab));
    QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(window.CurrentTab(), 1) << "Space pressed Installed";

    // A screen reader's press switches to Favorites, where the favourite button is expected to
    // offer removal.
    EXPECT_TRUE(PressAccessibly(Button(ControlId::kFavoritesTab), QStringLiteral("Favorites")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.CurrentTab() == 2; }, 5000));
    EXPECT_EQ(Button(ControlId::kFavButton)->accessibleName(),
              QStringLiteral("Remove from Favorites"));
}

// Only the exact name Zendrel.wav maps to the built-in sound, while zendrel.wav is taken as a
// local file. A path that does not exist is still used as given. Turning the sound off, or giving
// an empty SoundFile, leaves the URL empty.
TEST_F(BehaviourTest, StartSoundIsTheBuiltInOneOnlyForItsExactName)
{
    struct Case {
        const char* ini;
        QUrl played;
    } cases[] = {
        {"", QUrl(QStringLiteral("qrc:/sound/174.wav"))},
        {"SoundFile:=Zendrel.wav\r\n", QUrl(QStringLiteral("qrc:/sound/174.wav"))},
        {"SoundFile:=zendrel.wav\r\n", QUrl::fromLocalFile(QStringLiteral("zendrel.wav"))},
        {"SoundFile:=/no/such/chime.wav\r\n",
         QUrl::fromLocalFile(QStringLiteral("/no/such/chime.wav"))},
        {"PlaySoundOnStart:=0\r\n", QUrl()},
        {"SoundFile:=\r\n", QUrl()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteSettings(QByteArray("[SOUND]\r\n") + c.ini);
        CZendrelDlg& window = Open(kOne);
        EXPECT_EQ(window.StartSound(), c.played);
        Close();
    }
}

// Compares the rendered face with the artwork at a few points of a rectangle.
void ExpectPictureAt(const QImage& face, const QRect& rect, int picture)
{
    // Both the face and the art are converted to RGB32, so pixel values compare like with like.
    const QImage art = SkinPicture(picture).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(art.isNull()) << picture;
    const QPoint points[] = {{2, 2},
                             {art.width() / 2, art.height() / 2},
                             {art.width() - 3, art.height() - 3},
                             {art.width() / 3, art.height() / 2}};
    for (QPoint p : points) {
        // Sample points outside the control's rectangle are skipped. For example, with 40x20 art
        // in a rectangle 30 wide, the point (37,17) is skipped and the other three are checked.
        if (!rect.contains(rect.topLeft() + p))
            continue;
        EXPECT_EQ(face.pixel(rect.topLeft() + p), art.pixel(p))
            << "picture " << picture << " at " << p.x() << "," << p.y();
    }
}

TEST_F(BehaviourTest, FaceRendersTheBackgroundAndEveryPictureButtonAtItsPlace)
{
    const QString demoList = QStringLiteral(ZENDREL_DEMO_SITE_DIR "/appdata/zendrel.gnames.txt");
    // The demo site's list fills the rows, so the buttons that depend on a selection can show.
    CZendrelDlg& window = Open(testsupport::ReadFile(demoList));
    ASSERT_FALSE(window.ListModel().Rows().empty());
    const QImage face = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The render is written to a file so it can be looked at after the run.
    face.save(QStringLiteral(ZENDREL_RENDER_PNG));

    // Background where no control sits.
    const QImage background =
        SkinPicture(kBackgroundPicture).toImage().convertToFormat(QImage::Format_RGB32);
    for (QPoint p : {QPoint(200, 40), QPoint(5, 70), QPoint(358, 200), QPoint(190, 5)}) {
        // Each sample point must be bare; a control over it would fail here, not as a pixel
        // mismatch.
        ASSERT_EQ(window.childAt(p), nullptr);
        EXPECT_EQ(face.pixel(p), background.pixel(p)) << p.x() << "," << p.y();
    }
    for (const SkinButton& button : SkinButtons()) {
        SCOPED_TRACE(button.controlId);
        CBitmapBtn* control = Button(button.controlId);
        if (!control->isVisible())
            continue;
        // Each button is compared with the picture it currently shows, so pressed or disabled
        // states still match.
        ExpectPictureAt(face, ControlRect(button.controlId), control->ShownBitmap());
    }
}

} // namespace
