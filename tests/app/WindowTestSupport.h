#pragma once

#include "TestSupport.h"
#include "app/CZendrelDlg.h"
#include "ids/ControlIds.h"
#include "ids/TimerIds.h"

#include <QByteArray>
#include <QMenu>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace windowtest {

// The Qt application of the test program (offscreen platform), made once.
void EnsureApplication();

// One catalogue line: game, site, title, exe, setup, checksum, date, notes.
QByteArray ListLine(const QString& game, const QString& site, const QString& notes = {},
                    const QString& checksum = QStringLiteral("0x00000000"));

// Runs `answer` on the next popup menu that opens (menus run their own loop,
// so this polls from a timer); a menu that does not open within five seconds
// is never answered.
void WhenMenuOpens(QObject* context, std::function<void(QMenu* menu)> answer);
// The menu's items as a screen reader reads them.
QStringList SpokenItems(QMenu* menu);
// Chooses the item named `name` as a screen reader does: its press action.
bool PressAccessibly(QWidget* widget, const QString& name);

// Starts programs as the window does and remembers what it started, so a
// test can end the quibbits it launched. The launch worker calls it.
class StartedPrograms {
public:
    CZendrelDlg::Starter Starter();
    qsizetype Count();
    // Ends the last program started; false when none is left.
    bool EndLast();
    void EndAll();

private:
    QMutex mutex_;
    QList<pid_t> pids_;
};

// A main window over its own program folder and home folder: the settings
// file, the list file and the favourites file live in temporary folders.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "gnames.txt" (unless `list` is null) and opens the window on it.
    CZendrelDlg& Open(const QByteArray& list);
    CZendrelDlg& Window() { return *window_; }
    void Close();

    void WriteSettings(const QByteArray& ini);
    QString ProgramFile(const QString& name) const { return program_.File(name); }
    QString Home() const { return home_.Path(); }
    // Puts an executable where the window looks for installed quibbits.
    QString InstallExecutable(const QString& base, const QString& title, const QString& exe);

    CBitmapBtn* Button(int id) { return window_->Button(id); }
    QWidget* Control(int id);
    void Click(int id);
    bool Shown(int id);
    QString Caption(int id) { return Button(id)->Caption(); }
    QString InfoText();
    QString SearchBoxText();
    void TypeSearch(const QString& text); // clicks into the box, then types
    QStringList Games();                  // GAME NAME column, in shown order
    QStringList Column(int column);
    // Clicks the first shown row of `game` (on `site`, when given).
    bool SelectRow(const QString& game, const QString& site = {});
    // A right click through the window, as the window system delivers it,
    // on the first shown row of `game`.
    bool RightClickRow(const QString& game);
    // A press of the right button through the window at `at` (window
    // coordinates).
    void RightClickAt(const QPoint& at);
    int SelectedRow();

private:
    testsupport::TempFolder program_;
    testsupport::TempFolder home_;
    QByteArray savedHome_;
    std::unique_ptr<CZendrelDlg> window_;
};

} // namespace windowtest
