// The settings dialog from the settings button, the help and account
// buttons, and the tray: minimise into it, its menu and "Exit".
#include "WindowTestSupport.h"
#include "app/ProgramOptions.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cerrno>

using namespace windowtest;

namespace {

// Two entries, Zoo then Chess, so both a filtered list and a full list of two can be seen.
const QByteArray kCatalogue = ListLine(QStringLiteral("Zoo"), QStringLiteral("Playhub")) +
                              ListLine(QStringLiteral("Chess"), QStringLiteral("Arena"));
// The same CRLF, `key:=value` layout the program writes back. The start sound is off and
// minimise-to-tray is off.
const QByteArray kIni = "[SOUND]\r\nPlaySoundOnStart:=0\r\nSoundFile:=Zendrel.wav\r\n"
                        "[GENERAL]\r\nMinimizeToTray:=0\r\n";

// Both pickers and the settings dialog are routed through Services(), so a test sets the answers
// first and then clicks the settings button.
class CommandsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Each picker answers with its field's current value. When a field is left empty, the
        // picker behaves as if it was cancelled, which ACancelledPickerChangesNothing relies on.
        Services().soundFilePicker = [this](QWidget*) { return soundPick_; };
        Services().settingsFolderPicker = [this](QWidget*) { return folderPick_; };
        // Steps given to RunSettings stand for the user; without, the dialog runs.
        Services().settingsRunner = [this](ProgramOptions& dialog) {
            // With no steps, the real modal loop runs. The invalid-folder test uses this path and
            // drives the dialog through timers.
            if (!settingsSteps_)
                return dialog.exec();
            settingsSteps_(dialog);
            // The dialog never ran exec here, so the result is whatever reject, accept or OnDone
            // set inside the steps.
            return dialog.result();
        };
    }
    QByteArray Ini() { return testsupport::ReadFile(ProgramFile(QStringLiteral("Zendrel.ini"))); }
    // Runs the settings dialog through the settings button with `steps`.
    void RunSettings(const std::function<void(ProgramOptions&)>& steps)
    {
        // The steps are cleared after the click, so any later settings click from another path
        // runs the real dialog.
        settingsSteps_ = steps;
        Click(ControlId::kSettingsButton);
        settingsSteps_ = nullptr;
    }
    // The quibbits the Installed tab lists: only a scan finds them there.
    QStringList InstalledGames()
    {
        // Games() reads the list currently shown, so the Installed tab is selected first.
        Click(ControlId::kInstalledTab);
        return Games();
    }

    QString soundPick_;
    QString folderPick_;
    std::function<void(ProgramOptions&)> settingsSteps_;
    QStringList opened_;
};

TEST_F(CommandsTest, DefaultsThenCloseLeavesTheFileAndDefaultsThenDoneWritesThem)
{
    // Non-default values for the three extra GENERAL keys, so that Defaults has something to
    // change.
    WriteSettings(kIni + "InstallDir:=/srv/q\r\nPrevInstallDir:=/old\r\nAlwaysOnTop2:=1\r\n");
    Open(kCatalogue);
    // The snapshot is taken after Open, so only what the settings run writes is compared.
    const QByteArray before = Ini();
    RunSettings([](ProgramOptions& dialog) {
        dialog.OnDefaults();
        dialog.reject();
    });
    EXPECT_EQ(Ini(), before);
    EXPECT_TRUE(RescanAfterSettings()) << "set, though the caller ignores it";
    // AlwaysOnTop2:=1 from the file is still in force, because the rejected Defaults were not
    // applied.
    EXPECT_TRUE(Window().Topmost()) << "settings not applied";

    RunSettings([](ProgramOptions& dialog) {
        dialog.OnDefaults();
        dialog.OnDone();
    });
    const QString home = platform::DefaultInstallDir();
    // After Defaults and Done: the start sound turns on, InstallDir becomes the default folder,
    // PrevInstallDir is emptied and always-on-top turns off. MinimizeToTray and the sound file
    // keep their values, and the keys stay in file order.
    EXPECT_EQ(Ini(), "[SOUND]\r\nPlaySoundOnStart:=1\r\nSoundFile:=Zendrel.wav\r\n"
                     "[GENERAL]\r\nMinimizeToTray:=0\r\nInstallDir:=" +
                         home.toUtf8() + "\r\nPrevInstallDir:=\r\nAlwaysOnTop2:=0\r\n");
    EXPECT_FALSE(Window().Topmost());
    EXPECT_TRUE(ProcessSettings().Get().playSoundOnStart) << "read back by the window";
}

TEST_F(CommandsTest, DoneWithoutChangesRewritesTheSixKeysWithoutARescan)
{
    WriteSettings("[GENERAL]\r\nStarttab:=0\r\n");
    Open(kCatalogue);
    // The quibbit is placed in the default install folder after Open. An empty Installed tab
    // afterwards therefore proves that Done ran no scan.
    InstallExecutable(platform::DefaultInstallDir(), QStringLiteral("Zoo Quibbit - Playhub"),
                      QStringLiteral("Zoo.exe"));
    RunSettings([](ProgramOptions& dialog) { dialog.OnDone(); });
    const QByteArray ini = Ini();
    // Only Starttab comes from the file. The other six keys appear after Done even though the file
    // lacked them.
    for (const char* key :
         {"SoundFile:=Zendrel.wav", "InstallDir:=", "PrevInstallDir:=", "PlaySoundOnStart:=1",
          "AlwaysOnTop2:=0", "MinimizeToTray:=0", "Starttab:=0"})
        EXPECT_TRUE(ini.contains(key)) << key << " in " << ini.constData();
    EXPECT_FALSE(RescanAfterSettings());
    EXPECT_TRUE(InstalledGames().isEmpty()) << "no rescan";
}

TEST_F(CommandsTest, ARescanFollowsAFolderChoiceOrDefaultsButNotASoundFile)
{
    struct Case {
        const char* name;
        std::function<void(ProgramOptions&)> steps;
        bool rescan;
    } cases[] = {
        {"Change install folder", [](ProgramOptions& d) { d.OnChangeInstallDir(); }, true},
        {"Find previous folder", [](ProgramOptions& d) { d.OnFindPrevDir(); }, true},
        {"Defaults", [](ProgramOptions& d) { d.OnDefaults(); }, true},
        {"Change sound file", [](ProgramOptions& d) { d.OnChangeSound(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same folder. It is wiped first so the install from an earlier case
        // cannot be found by a later one.
        const QString folder = Home() + QStringLiteral("/Games/Zendrel Quibbits");
        QDir(folder).removeRecursively();
        WriteSettings("[GENERAL]\r\nInstallDir:=" + folder.toUtf8() + "\r\n");
        Open(kCatalogue);
        InstallExecutable(folder, QStringLiteral("Zoo Quibbit - Playhub"),
                          QStringLiteral("Zoo.exe"));
        // The folder picker answers with the folder already set. Any rescan therefore comes from
        // the choice being made, not from a changed path.
        folderPick_ = folder;
        soundPick_ = Home() + QStringLiteral("/chime.wav");
        RunSettings([&](ProgramOptions& dialog) {
            c.steps(dialog);
            dialog.OnDone();
        });
        // Zoo shows on the Installed tab only in cases that trigger a rescan. The sound case
        // instead checks that its file was stored.
        EXPECT_EQ(InstalledGames(), c.rescan ? QStringList{QStringLiteral("Zoo")} : QStringList{});
        if (!c.rescan) {
            EXPECT_TRUE(Ini().contains("SoundFile:=" + soundPick_.toUtf8()));
        }
        // Closed at the end of each case, so the next case opens a fresh window over its own
        // settings.
        Close();
    }
}

TEST_F(CommandsTest, ACancelledPickerChangesNothing)
{
    WriteSettings(kIni);
    Open(kCatalogue);
    // Every picker answers with an empty string, which is a cancel.
    RunSettings([](ProgramOptions& dialog) {
        dialog.OnChangeSound();
        dialog.OnChangeInstallDir();
        dialog.OnFindPrevDir();
        // The sound field still shows the value read from kIni.
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(ControlId::kSoundFileEdit))->text(),
                  QStringLiteral("Zendrel.wav"));
        EXPECT_FALSE(RescanAfterSettings());
        dialog.reject();
    });
}

TEST_F(CommandsTest, MyAccountOpensTheStoreAndConfirmsWithoutWriting)
{
    WriteSettings(kIni);
    // The opener records each target and reports success.
    Services().opener = [&](const QString& target) {
        opened_ << target;
        return 0;
    };
    Open(kCatalogue);
    const QByteArray before = Ini();
    // A sound is chosen first. An unchanged file afterwards then shows that the link accepts the
    // dialog without saving that choice.
    soundPick_ = QStringLiteral("/tmp/other.wav");
    int result = -1;
    RunSettings([&](ProgramOptions& dialog) {
        dialog.OnChangeSound();
        // A click on the painted link.
        const QPoint link = dialog.LinkRect().center();
        // A move comes before the click so the dialog can switch to the hand cursor over the
        // link's painted rectangle.
        QMouseEvent move(QEvent::MouseMove, link, dialog.mapToGlobal(link), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &move);
        EXPECT_EQ(dialog.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, link);
        // Read inside the steps, where the dialog has just been finished by the link click.
        result = dialog.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(opened_, QStringList{QStringLiteral("http://127.0.0.1:9/account")});
    EXPECT_EQ(Ini(), before);
}

TEST_F(CommandsTest, HelpAndAccountClearTheSearchThenOpenTheirPages)
{
    // Each target is stored with the number of games visible when it opens. A count of 2 (the
    // whole catalogue) means the search was cleared before the page opened.
    Services().opener = [&](const QString& target) {
        opened_ << target + QLatin1Char(' ') + QString::number(Games().size());
        return 2; // not reported
    };
    Open(kCatalogue);
    // The box's text with no search typed, which each button must restore.
    const QString placeholder = SearchBoxText();
    for (int button : {ControlId::kHelpButton, ControlId::kAccountButton}) {
        TypeSearch(QStringLiteral("zoo"));
        // The search "zoo" narrows the two-entry catalogue to one row before each click.
        ASSERT_EQ(Games().size(), 1);
        Click(button);
        EXPECT_EQ(SearchBoxText(), placeholder);
    }
    EXPECT_EQ(opened_, (QStringList{QStringLiteral("http://127.0.0.1:9/faq.php 2"),
                                    QStringLiteral("http://127.0.0.1:9/account 2")}));
}

TEST_F(CommandsTest, WithoutATrayMinimisingKeepsTheWindowAndSaysSoOnce)
{
    WriteSettings("[GENERAL]\r\nMinimizeToTray:=1\r\n");
    Open(kCatalogue);
    Window().OnSysCommand(CommandId::kMinimizeCommand);
    // The notice is waited for for up to three seconds, since it may arrive after OnSysCommand
    // returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return InfoText().contains(QStringLiteral("tray")); }, 3000));
    EXPECT_TRUE(Window().isVisible()) << "never hidden where no icon can bring it back";
    EXPECT_FALSE(Window().TrayIconShown());
    // The info text is replaced, so a repeated notice would overwrite it and show.
    Window().SetInfoText(QStringLiteral("other"));
    Window().OnSysCommand(CommandId::kMinimizeCommand);
    // Time for a second, delayed notice to appear, if one were sent.
    QTest::qWait(300);
    EXPECT_EQ(InfoText(), QStringLiteral("other")) << "said once";
}

TEST_F(CommandsTest, TheTrayMenuOpensTheWindowOrExitsWritingTheFavourites)
{
    int exitCode = -1;
    // Exit reports its code here instead of ending the test process.
    Services().processExit = [&](int code) { exitCode = code; };
    Open(kCatalogue);
    ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
    Click(ControlId::kFavButton); // fav +
    // The favourites file is deleted after Chess is added, so only the write made by Exit can
    // bring it back.
    QFile::remove(ProgramFile(QStringLiteral("gnamesfav.txt")));
    QStringList offered;
    // Each menu is answered as a screen reader chooses: the item's press.
    const auto choose = [&](const QString& choice) {
        // The answer is registered before the notify that opens the menu. The callback records the
        // offered items and presses the chosen one.
        WhenMenuOpens(&Window(), [&offered, choice](QMenu* menu) {
            offered = SpokenItems(menu);
            EXPECT_TRUE(PressAccessibly(menu, choice));
        });
    };
    // The window is hidden, so "Open Zendrel" has something to show again.
    Window().hide();
    choose(QStringLiteral("Open Zendrel"));
    Window().OnTrayNotify(TrayMessage::kTrayIconId, TrayMessage::kTrayRightButtonDown);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Open Zendrel"), QStringLiteral("Exit")}));
    EXPECT_TRUE(Window().isVisible());
    offered.clear();
    // The icon id 2 differs from kTrayIconId, so no menu may open and offered stays empty.
    Window().OnTrayNotify(2, TrayMessage::kTrayContextMenu);
    EXPECT_TRUE(offered.isEmpty()) << "another icon's message is not ours";
    EXPECT_EQ(exitCode, -1);
    choose(QStringLiteral("Exit"));
    Window().OnTrayNotify(TrayMessage::kTrayIconId, TrayMessage::kTrayContextMenu);
    // Exit ends with code 1 through the processExit hook.
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(
        testsupport::ReadFile(ProgramFile(QStringLiteral("gnamesfav.txt"))).contains("Chess"));
}

} // namespace

namespace {

TEST_F(CommandsTest, DoneOverASettingsFileThatCannotBeWrittenLosesNothing)
{
    WriteSettings(kIni + "InstallDir:=/srv/q\r\n");
    Open(kCatalogue);
    const QByteArray before = Ini();
    // Every write fails with EACCES until reset. The reset follows straight after the settings run
    // so later file checks and later tests write normally.
    platform::SetWriteFaultForTesting(EACCES);
    RunSettings([](ProgramOptions& dialog) {
        dialog.OnDefaults();
        dialog.OnDone();
    });
    platform::SetWriteFaultForTesting(0);
    EXPECT_EQ(Ini(), before) << "the old settings stay whole";
    // The in-memory settings keep the stored folder, not the defaults that could not be saved.
    EXPECT_EQ(ProcessSettings().Get().installDir, QStringLiteral("/srv/q"))
        << "read back as stored";
    // Both catalogue entries are still listed.
    EXPECT_EQ(Games().size(), 2) << "the window goes on";
}

TEST_F(CommandsTest, DoneWithAnEmptyOrRelativeInstallFolderSaysWhyAndKeepsTheOldOne)
{
    struct Case {
        const char* typed;
        const char* box;
    };
    const Case cases[] = {
        {"", "No install folder is set. Type or choose a full path; the settings were not saved."},
        {"Games/Quibbits",
         "The install folder \"Games/Quibbits\" is not a full path (one that starts with \"/\"). "
         "Type or choose a full path; the settings were not saved."},
    };
    WriteSettings(kIni + "InstallDir:=/srv/q\r\n");
    Open(kCatalogue);
    const QByteArray before = Ini();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The box runs its own loop inside the click on DONE: its own timer answers it.
        QStringList boxes;
        // Every 20 ms this timer looks for a modal message box, records its text and presses OK.
        // It runs inside the box's own loop.
        QTimer boxReader;
        QObject::connect(&boxReader, &QTimer::timeout, &boxReader, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            }
        });
        bool typed = false;
        QTimer user;
        // The first time the options dialog is the active modal, this timer replaces the folder
        // text and presses OK. On a later tick, with the box dismissed and the dialog still open,
        // it presses Escape to end the dialog.
        QObject::connect(&user, &QTimer::timeout, &user, [&] {
            auto* dialog = qobject_cast<ProgramOptions*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (typed) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            typed = true;
            QWidget* field = dialog->Control(ControlId::kInstallDirEdit);
            QTest::mouseClick(field, Qt::LeftButton);
            // Select-all then Delete empties the field. The empty case then types nothing, leaving
            // the field blank.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            QTest::mouseClick(dialog->Control(ControlId::kOkButton), Qt::LeftButton);
        });
        boxReader.start(20);
        user.start(20);
        // The click blocks inside the dialog's exec, and both timers do their work there.
        Click(ControlId::kSettingsButton);
        // Proof that the options dialog was actually reached.
        EXPECT_TRUE(typed);
        // Exactly one box per attempt, carrying the reason for that case.
        EXPECT_EQ(boxes, QStringList{QString::fromLatin1(c.box)});
        EXPECT_EQ(Ini(), before) << "nothing is stored";
        EXPECT_EQ(ProcessSettings().Get().installDir, QStringLiteral("/srv/q"));
    }
}

TEST_F(CommandsTest, AStartSoundThatIsMissingOrNoWaveIsPassedOverSilently)
{
    // The file is named .wav but its content is not RIFF.
    const QString notWave = Home() + QStringLiteral("/notes.wav");
    testsupport::WriteFile(notWave, "this is not a RIFF file");
    for (const QString& sound : {Home() + QStringLiteral("/missing.wav"), notWave}) {
        SCOPED_TRACE(sound.toStdString());
        WriteSettings("[SOUND]\r\nPlaySoundOnStart:=1\r\nSoundFile:=" + sound.toUtf8() + "\r\n");
        Open(kCatalogue);
        // The window still resolves the configured file to a URL whether or not it exists or can
        // be played.
        EXPECT_EQ(Window().StartSound(), QUrl::fromLocalFile(sound));
        // Time for any playback error to surface.
        QTest::qWait(200);
        // The window carries on with both entries listed.
        EXPECT_EQ(Games().size(), 2);
        Close();
    }
}

} // namespace
