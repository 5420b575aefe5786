/*
 * Shared helpers for the window tests. They create one QApplication for the process, build
 * catalogue lines from a game and site, and provide a fixture that points the window at temporary
 * program and home folders through environment variables. They also drive the window the way a
 * user or a screen reader would. SetUp must run before Open, which creates a CZendrelDlg, runs
 * OnInitDialog, shows it and waits until its list load and start-up are done. Close and TearDown
 * destroy it. Controls are looked up by an object name equal to their numeric id. StartedPrograms
 * records launched pids under a mutex so tests can end them.
 */
#include "WindowTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <csignal>

namespace windowtest {

void WhenMenuOpens(QObject* context, std::function<void(QMenu* menu)> answer)
{
    // The timer is owned by context, so it dies with context even if no menu ever opens.
    auto* poll = new QTimer(context);
    // Shared, because the connected lambda is copied into the connection and needs a counter that
    // lasts across timeouts.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, context, [poll, tries, answer = std::move(answer)] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Stopped and queued for deletion before answer runs, so the timer cannot fire again
            // while answer works inside the menu's loop.
            poll->deleteLater();
            poll->stop();
            answer(menu);
        } else if (++*tries > 250) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

QStringList SpokenItems(QMenu* menu)
{
    QStringList names;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
    // Separators are skipped. A menu with no accessible interface gives an empty list.
    for (int i = 0; accessible && i < accessible->childCount(); ++i)
        if (QAccessibleInterface* item = accessible->child(i);
            item && item->role() != QAccessible::Separator)
            names << item->text(QAccessible::Name);
    return names;
}

bool PressAccessibly(QWidget* widget, const QString& name)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible)
        return false;
    // The widget itself, or one of its items (a menu's).
    QList<QAccessibleInterface*> candidates{accessible};
    // Only the widget and its direct children are searched.
    for (int i = 0; i < accessible->childCount(); ++i)
        candidates << accessible->child(i);
    for (QAccessibleInterface* candidate : candidates) {
        // The first candidate whose name matches decides the result. If it has no press action,
        // the function returns false without trying later candidates.
        if (!candidate || candidate->text(QAccessible::Name) != name)
            continue;
        QAccessibleActionInterface* actions = candidate->actionInterface();
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    return false;
}

WindowServices::Starter StartedPrograms::Starter()
{
    // The lambda captures this, so StartedPrograms must outlive every starter it hands out. It
    // runs on the launch worker, which is why the pid list is locked.
    return [this](const platform::StartRequest& request) {
        const platform::StartResult result = platform::StartDetached(request);
        QMutexLocker lock(&mutex_);
        // Only successful starts are remembered, so failed launches are never signalled.
        if (result.ok())
            pids_ << result.pid;
        return result;
    };
}

qsizetype StartedPrograms::Count()
{
    QMutexLocker lock(&mutex_);
    return pids_.size();
}

bool StartedPrograms::EndLast()
{
    QMutexLocker lock(&mutex_);
    if (pids_.isEmpty())
        return false;
    ::kill(pids_.takeLast(), SIGTERM);
    return true;
}

void StartedPrograms::EndAll()
{
    QMutexLocker lock(&mutex_);
    // Every remembered pid gets SIGTERM, then the list is emptied, so a second call signals
    // nothing.
    for (pid_t pid : pids_)
        ::kill(pid, SIGTERM);
    pids_.clear();
}

void EnsureApplication()
{
    // argc and argv are static because QApplication keeps referring to them for its whole life.
    // The function-local static makes a single application, built on the first call and never
    // deleted.
    static int argc = 1;
    static char name[] = "app_window_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

QByteArray ListLine(const QString& game, const QString& site, const QString& notes,
                    const QString& checksum)
{
    // For example, ListLine("Hearts", "Cardhall") gives "Hearts#Cardhall#Hearts Quibbit -
    // Cardhall#Hearts.exe#CardhallHeartsSetup#0x00000000#1/1/2020#GEN:Hearts notes.:" plus CRLF.
    // Spaces are removed only for the exe and setup names, so "Game 1 x" gives "Game1x.exe".
    const QString title = game + QStringLiteral(" Quibbit - ") + site;
    QString exe = game;
    exe.remove(QLatin1Char(' '));
    const QString line =
        QStringList{game,
                    site,
                    title,
                    exe + QStringLiteral(".exe"),
                    site + exe + QStringLiteral("Setup"),
                    checksum,
                    QStringLiteral("1/1/2020"),
                    notes.isEmpty() ? QStringLiteral("GEN:%1 notes.:").arg(game) : notes}
            .join(QLatin1Char('#'));
    return line.toUtf8() + "\r\n";
}

void WindowTest::SetUp()
{
    EnsureApplication();
    // The real HOME is kept so TearDown can restore it. The program folder is given through
    // ZENDREL_HOME.
    savedHome_ = qgetenv("HOME");
    qputenv("ZENDREL_HOME", program_.Path().toLocal8Bit());
    qputenv("HOME", home_.Path().toLocal8Bit());
    // Start-up sound is off by default. Tests that rewrite the settings repeat this line.
    WriteSettings("[SOUND]\r\nPlaySoundOnStart:=0\r\n");
}

void WindowTest::TearDown()
{
    // The window is destroyed before the environment is restored, while it can still see its test
    // folders.
    window_.reset();
    qputenv("HOME", savedHome_);
    qunsetenv("ZENDREL_HOME");
}

void WindowTest::WriteSettings(const QByteArray& ini)
{
    program_.Write(QStringLiteral("Zendrel.ini"), ini);
}

CZendrelDlg& WindowTest::Open(const QByteArray& list)
{
    // A null array writes nothing. QByteArray("") is not null, so it writes an empty list file.
    if (!list.isNull())
        program_.Write(QStringLiteral("gnames.txt"), list);
    window_ = std::make_unique<CZendrelDlg>(services_);
    window_->OnInitDialog();
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // The list comes from the refresh at start, and the sound, the update
    // check and the news once the window has painted: wait for both.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !window_->ListLoading() && window_->FullyStarted(); }, 20000));
    return *window_;
}

void WindowTest::Close()
{
    window_->close();
    window_.reset();
}

QString WindowTest::InstallExecutable(const QString& base, const QString& title, const QString& exe)
{
    // base/title/exe, with every missing folder created. The content is irrelevant; only the
    // file's presence counts.
    const QString folder = base + QLatin1Char('/') + title;
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + exe;
    testsupport::WriteFile(path, "quibbit");
    return path;
}

QWidget* WindowTest::Control(int id)
{
    return window_->findChild<QWidget*>(QString::number(id));
}

void WindowTest::Click(int id)
{
    QWidget* control = Control(id);
    // A missing control fails the test but does not crash it. The click then lands at the
    // control's centre.
    EXPECT_NE(control, nullptr) << id;
    if (control)
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

bool WindowTest::Shown(int id)
{
    QWidget* control = Control(id);
    return control && control->isVisible();
}

QString WindowTest::InfoText()
{
    return window_->InfoText();
}

QString WindowTest::SearchBoxText()
{
    return window_->findChild<QLineEdit*>(QString::number(ControlId::kSearchBox))->text();
}

void WindowTest::TypeSearch(const QString& text)
{
    auto* box = window_->findChild<QLineEdit*>(QString::number(ControlId::kSearchBox));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    // QTest types ASCII only; other letters arrive as one input.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(box, text);
    else
        box->insert(text);
}

QStringList WindowTest::Column(int column)
{
    QStringList texts;
    for (const ListRow& row : window_->ListModel().Rows())
        texts << row.Text(column);
    return texts;
}

QStringList WindowTest::Games()
{
    return Column(kGameColumn);
}

// The first shown row with the game, and with the site if one is given, is scrolled into view and
// clicked at the centre of its first cell. The result is true only if that click really selected
// that row index. No match gives false.
bool WindowTest::SelectRow(const QString& game, const QString& site)
{
    auto* list = window_->findChild<QTableView*>(QString::number(ControlId::kList));
    const ListRows rows = window_->ListModel().Rows();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const ListRow& shown = rows[static_cast<std::size_t>(row)];
        if (shown.game == game && (site.isEmpty() || shown.site == site)) {
            list->scrollTo(window_->ListModel().index(row, 0));
            const QRect visible = list->visualRect(window_->ListModel().index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, visible.center());
            return SelectedRow() == row;
        }
    }
    return false;
}

bool WindowTest::RightClickRow(const QString& game)
{
    auto* list = window_->findChild<QTableView*>(QString::number(ControlId::kList));
    const ListRows rows = window_->ListModel().Rows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        if (rows[static_cast<std::size_t>(r)].game != game)
            continue;
        list->scrollTo(window_->ListModel().index(r, 0));
        const QPoint center = list->visualRect(window_->ListModel().index(r, 0)).center();
        // The point is mapped from viewport to window coordinates because RightClickAt sends the
        // click through the window handle, not the list.
        RightClickAt(list->viewport()->mapTo(window_.get(), center));
        return true;
    }
    return false;
}

void WindowTest::RightClickAt(const QPoint& at)
{
    QTest::mouseClick(window_->windowHandle(), Qt::RightButton, {}, at);
}

int WindowTest::SelectedRow()
{
    auto* list = window_->findChild<QTableView*>(QString::number(ControlId::kList));
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // -1 when no row is selected. Otherwise the first selected row, since the list allows only
    // one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace windowtest
