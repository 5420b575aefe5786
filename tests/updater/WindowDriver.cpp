/*
 * Polls the application's visible top-level windows every 10 ms and acts on them by object name or
 * type: the updater's download window is watched on every tick, the updater's question is answered
 * by clicking, and any message box is recorded and confirmed with Ok. A property set on each
 * window it has acted on keeps a later tick from acting twice on one window. Everything observed
 * goes into one Seen record, read through Result(), and each event is also passed as text to
 * onEvent when that callback is set.
 */
#include "WindowDriver.h"

#include "ids/ControlIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>

namespace updatertest {
namespace {

// Marked on the window itself: a later window may get a closed one's address.
constexpr char kHandled[] = "updatertest-handled";

bool Handled(const QWidget* window)
{
    return window->property(kHandled).toBool();
}

void MarkHandled(QWidget* window)
{
    window->setProperty(kHandled, true);
}

} // namespace

WindowDriver::WindowDriver(Answer answer)
    : answer_(answer)
{
    // The timer lives as long as the driver and fires only while the event loop runs, so a test
    // has to spin the loop for any window to be answered.
    connect(&timer_, &QTimer::timeout, this, &WindowDriver::Look);
    timer_.start(10);
}

void WindowDriver::Look()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // The download window is checked before the handled mark because it must be sampled on
        // every tick, even after Cancel has marked it.
        if (window->objectName() == QStringLiteral("updater-download")) {
            WatchDownload(window);
            continue;
        }
        if (Handled(window))
            continue;
        if (window->objectName() == QStringLiteral("updater-question")) {
            MarkHandled(window);
            AnswerQuestion(window);
        } else if (auto* box = qobject_cast<QMessageBox*>(window)) {
            MarkHandled(window);
            // Title and text are read before the click, while the box still shows them, and are
            // joined as "title|text".
            seen_.boxes.append(box->windowTitle() + QLatin1Char('|') + box->text());
            if (onEvent)
                onEvent(QStringLiteral("box: ") + seen_.boxes.last());
            box->button(QMessageBox::Ok)->click();
        }
    }
}

void WindowDriver::AnswerQuestion(QWidget* window)
{
    // The label is found by an object name equal to the control id as a decimal string.
    seen_.question =
        window->findChild<QLabel*>(QString::number(ControlId::kUpdaterQuestionText))->text();
    seen_.questionTitle = window->windowTitle();
    seen_.questionOwner = window->parentWidget();
    if (onEvent)
        onEvent(QStringLiteral("question: ") + seen_.question);
    // The two buttons are found by the object names "6" and "7"; a missing button gives a null
    // pointer here.
    auto* yes = window->findChild<QAbstractButton*>(QStringLiteral("6"));
    auto* no = window->findChild<QAbstractButton*>(QStringLiteral("7"));
    // Three images of button "6": as drawn, after a synthetic enter event at (5, 5), and held
    // down; setDown(false) restores it before the real click.
    seen_.yesStrips[0] = yes->grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(yes, &enter);
    seen_.yesStrips[1] = yes->grab().toImage();
    yes->setDown(true);
    seen_.yesStrips[2] = yes->grab().toImage();
    yes->setDown(false);
    // Answer::No clicks "7"; Yes and Cancel both click "6", since Cancel acts only on the download
    // window.
    QTest::mouseClick(answer_ == Answer::No ? no : yes, Qt::LeftButton);
}

void WindowDriver::WatchDownload(QWidget* window)
{
    auto* bar = window->findChild<QProgressBar*>(QString::number(ControlId::kUpdaterProgressBar));
    // The maximum is taken once, on the first sighting, and the event is reported only then.
    if (!seen_.downloadWindow) {
        seen_.downloadWindow = true;
        seen_.barMaximum = bar->maximum();
        if (onEvent)
            onEvent(QStringLiteral("download window"));
    }
    // Only changes are kept: samples 0, 0, 40, 40, 100 are stored as 0, 40, 100.
    if (seen_.barValues.isEmpty() || seen_.barValues.last() != bar->value())
        seen_.barValues.append(bar->value());
    // With Cancel, button "7" is clicked once; the mark stops the next ticks from clicking again
    // while the window closes.
    if (answer_ == Answer::Cancel && !Handled(window)) {
        MarkHandled(window);
        QTest::mouseClick(window->findChild<QAbstractButton*>(QStringLiteral("7")), Qt::LeftButton);
    }
}

} // namespace updatertest
