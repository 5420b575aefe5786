/*
 * Builds and runs the bug report window: fixed-position controls in a 399 by 589 client area,
 * e-mail checks on every keystroke, and the Send, Capture and Cancel buttons. While the window is
 * open its parent stays disabled. Closing goes through CloseReport, which re-enables the parent on
 * every call and, on the first call only, hides the window and runs the closed callback. Send runs
 * four checks in a fixed order before starting the upload. The upload's notifications arrive in
 * OnNotify and end in OnSendingEnded. Tests can replace the message boxes, the desktop folder and
 * a creation hook.
 */
#include "bugreport/ui/CSendDlg.h"

#include "bugreport/DesktopCopy.h"
#include "bugreport/ReportPng.h"
#include "bugreport/ReportText.h"
#include "bugreport/ui/CAnimatedButton.h"
#include "skin/DialogFont.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// Fixed client size; every control below is placed by absolute pixel rectangles inside it.
constexpr QSize kClientSize(399, 589);

// A function-local static, so the hook exists on first use and is shared by every window built
// afterwards; an empty function means no hook.
std::function<void(CSendDlg&)>& CreationHook()
{
    static std::function<void(CSendDlg&)> hook;
    return hook;
}

const char kExplanation[] =
    "     This feature allows you to take and submit a picture of your screen to illustrate the "
    "problem you are having.  Please go to the point that clearly shows the problem you are "
    "having, then return to this window and press the capture button below.";

} // namespace

// Replaces the hook for all windows created from now on; windows already built keep whatever ran
// on them.
void CSendDlg::SetCreationHookForTesting(std::function<void(CSendDlg&)> hook)
{
    CreationHook() = std::move(hook);
}

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the default window
// buttons. The window has no Qt parent; the reported-on window is only watched through parent_, a
// QPointer that becomes null once that window is destroyed.
CSendDlg::CSendDlg(const ReportArguments& arguments)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
    , args_(arguments)
    , parent_(arguments.parentWindow)
    , gameWindow_(arguments.gameWindow)
    , channel_(platform::WindowChannel::Create(this))
    , desktopFolder_(&bugreport::DesktopFolder)
{
    setObjectName(QStringLiteral("libBRDlg"));
    setWindowTitle(QStringLiteral("Send Bug Report"));
    setFixedSize(kClientSize);
    // The labels and fields use the default dialog font the layout is made for.
    setFont(DialogFont());
    CreateControls();
    // The filter catches the parent's Close so the report window closes first; the destroyed
    // connection covers a parent deleted without a close event.
    if (parent_) {
        parent_->installEventFilter(this);
        connect(parent_, &QObject::destroyed, this, [this] { CloseReport(); });
    }
    // Runs last, so a test hook finds every control by its object name.
    if (CreationHook())
        CreationHook()(*this);
}

// Detaching first keeps anything the worker posts from now on away from this window; CloseReport
// then re-enables a parent that still exists.
CSendDlg::~CSendDlg()
{
    channel_->Detach();
    CloseReport();
}

// AlignTop is always added to the given alignment, so wrapped text starts at the rectangle's top
// edge.
QLabel* CSendDlg::AddLabel(const QString& text, const QRect& place, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, this);
    label->setGeometry(place);
    label->setAlignment(alignment | Qt::AlignTop);
    return label;
}

// Any edit in either field reruns CheckEmails, so after an edit both flags match the current
// texts.
QLineEdit* CSendDlg::AddEmailField(const QRect& place)
{
    auto* field = new QLineEdit(this);
    field->setGeometry(place);
    connect(field, &QLineEdit::textChanged, this, [this] { CheckEmails(); });
    return field;
}

void CSendDlg::CreateControls()
{
    AddLabel(QStringLiteral("double click preview to enlarge"), QRect(11, 13, 378, 13),
             Qt::AlignHCenter)
        ->setObjectName(QStringLiteral("hint"));
    preview_ = new CReportPreview(this);
    preview_->setGeometry(11, 26, 378, 298);
    QLabel* explanation = AddLabel(QString::fromLatin1(kExplanation), QRect(11, 325, 378, 52));
    explanation->setWordWrap(true);
    AddLabel(QStringLiteral("Enter your e-mail address here"), QRect(11, 382, 180, 13));
    AddLabel(QStringLiteral("Verify your e-mail address here"), QRect(209, 382, 180, 13));
    email_ = AddEmailField(QRect(11, 395, 180, 23));
    email_->setObjectName(QStringLiteral("email"));
    verify_ = AddEmailField(QRect(209, 395, 180, 23));
    verify_->setObjectName(QStringLiteral("verify"));
    AddLabel(QStringLiteral("Enter a description of the problem here"), QRect(11, 418, 378, 13));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("description"));
    description_->setGeometry(11, 431, 378, 62);
    // Tab moves the focus instead of inserting a tab, and the filter installed next lets leaving
    // the field refresh the report picture.
    description_->setTabChangesFocus(true);
    description_->installEventFilter(this);
    // Any character, whitespace included, counts as a description for the Send check.
    connect(description_, &QPlainTextEdit::textChanged, this,
            [this] { descriptionPresent_ = !description_->document()->isEmpty(); });
    status_ = AddLabel(QString(), QRect(11, 499, 378, 26));
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setGeometry(11, 525, 378, 26);
    // The bar stays hidden until OnNotify receives a progress value above zero.
    progress_->setRange(0, bugreport::kProgressMax);
    progress_->setTextVisible(false);
    progress_->hide();

    // The three buttons use artwork pictures 0 to 8 in groups of three: normal, hover, pressed.
    send_ = new CAnimatedButton(this, 11, 557, 0, 1, 2);
    send_->setObjectName(QStringLiteral("send"));
    send_->setText(QStringLiteral("Send Bug Report"));
    send_->SetOnClick([this] { OnSendClicked(); });
    capture_ = new CAnimatedButton(this, 152, 557, 3, 4, 5);
    capture_->setObjectName(QStringLiteral("capture"));
    capture_->setText(QStringLiteral("Capture Screen"));
    capture_->SetOnClick([this] { OnCaptureClicked(); });
    cancel_ = new CAnimatedButton(this, 293, 557, 6, 7, 8);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->SetOnClick([this] { CloseReport(); });
}

// Centres on the primary screen, not on the parent. winId() creates the native window now, so
// windowHandle() exists for the transient parent before the first show. The parent is disabled
// only after the window is up.
void CSendDlg::Open()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    winId();
    if (parent_ && parent_->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(parent_->windowHandle());
    show();
    raise();
    activateWindow();
    if (parent_)
        parent_->setEnabled(false);
}

void CSendDlg::EnableParent()
{
    if (parent_)
        parent_->setEnabled(true);
}

// EnableParent runs before the guard, so every call re-enables the parent, even after closing; the
// rest happens once. hide() leaves the window object alive.
void CSendDlg::CloseReport()
{
    EnableParent();
    if (closed_)
        return;
    closed_ = true;
    if (parent_)
        parent_->removeEventFilter(this);
    hide();
    if (onClosed_)
        onClosed_();
}

// Accepting the event and routing it through CloseReport keeps the closed callback to one run,
// however the close started.
void CSendDlg::closeEvent(QCloseEvent* event)
{
    event->accept();
    CloseReport();
}

// A Close on the parent closes this window first. When the description loses focus, its text is
// gathered again and the picture is rebuilt. ComposeReportImage refuses that until a capture has
// gathered the other parts. The event is passed on in every case.
bool CSendDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The report window goes before the window it reports on.
    if (watched == parent_ && event->type() == QEvent::Close)
        CloseReport();
    if (watched == description_ && event->type() == QEvent::FocusOut) {
        if (CollectDescription() && ComposeReportImage())
            DrawPreview();
    }
    return QWidget::eventFilter(watched, event);
}

// Both flags are reset on each run. Matching texts set emailsMatch_. Validity also needs an '@', a
// '.', and a remote name that RemoteFileName can build from the address with a midnight time and
// empty texts. Two empty fields match but are not valid, so Send reports an invalid address.
void CSendDlg::CheckEmails()
{
    emailsMatch_ = false;
    emailValid_ = false;
    const QString email = email_->text();
    if (email != verify_->text())
        return;
    emailsMatch_ = true;
    // An address that cannot be part of a plain remote file name is no address.
    emailValid_ = email.contains(QLatin1Char('@')) && email.contains(QLatin1Char('.')) &&
                  bugreport::RemoteFileName(email, QTime(0, 0), QString(), QString()).has_value();
}

void CSendDlg::OnSendClicked()
{
    // The enlarged view is being encoded into the same file just now.
    if (enlarging_)
        return;
    // The checks run in this order and only the first failure is shown: a mismatch hides an
    // invalid address, and both hide a missing description or screenshot.
    const struct {
        bool passed;
        const char* text;
    } checks[] = {
        {emailsMatch_, "The E-Mail addresses entered do not match!"},
        {emailValid_, "The E-Mail address entered is not valid!"},
        {descriptionPresent_, "Please enter a description of the problem!"},
        {screenshotTaken_, "Please capture a screenshot of the problem!"},
    };
    for (const auto& check : checks) {
        if (!check.passed) {
            ShowMessage(QString::fromLatin1(check.text), QStringLiteral("Cannot Send Report"));
            return;
        }
    }
    // The controls are disabled before the worker starts, so nothing can be edited or pressed
    // until OnSendingEnded turns them back on.
    SetControlsEnabled(false);
    StartUpload();
}

void CSendDlg::SetControlsEnabled(bool enabled)
{
    for (QWidget* control :
         std::initializer_list<QWidget*>{email_, verify_, description_, send_, capture_, cancel_})
        control->setEnabled(enabled);
    setEnabled(enabled);
}

// A progress value of zero hides the bar but keeps its last value. Every other code ends the run:
// BR_DONE, BR_FAILED or any unknown number.
void CSendDlg::OnNotify(int code, int value, const QString& text)
{
    switch (code) {
    case BR_STATUS:
        status_->setText(text);
        return;
    case BR_PROGRESS:
        progress_->setVisible(value > 0);
        if (value > 0)
            progress_->setValue(value);
        return;
    default:
        OnSendingEnded(code, text);
    }
}

// On failure the window stays open with its controls back on, after the desktop copy is tried. On
// success the close is queued with a zero timer, so it runs from the event loop after this
// notification returns, through closeEvent and CloseReport.
void CSendDlg::OnSendingEnded(int code, const QString& text)
{
    status_->clear();
    SetControlsEnabled(true);
    if (code == BR_FAILED) {
        ShowMessage(text, QStringLiteral("Bug Report Failed!"));
        SaveToDesktop(text);
        return;
    }
    ShowMessage(text, QStringLiteral("Bug Report Sent!"));
    QTimer::singleShot(0, this, [this] { close(); });
}

// A missing folder function or an empty folder gives number 0, and so does CopyToDesktop returning
// 0; both report that saving failed. Otherwise the number goes into the file name shown: number 3
// gives screenshot3.png.
void CSendDlg::SaveToDesktop(const QString& failure)
{
    const QString folder = desktopFolder_ ? desktopFolder_() : QString();
    const int number = folder.isEmpty() ? 0 : bugreport::CopyToDesktop(ImagePath(), folder);
    if (number == 0) {
        ShowMessage(QStringLiteral("Unable to save the screenshot to the desktop!"),
                    QStringLiteral("Bug Report Failed!"));
        return;
    }
    ShowMessage(QStringLiteral("We were unable to send your bug report:\n   (%1)\n\nYour screen "
                               "capture has been saved to your desktop with the filename "
                               "\"screenshot%2.png\".\nPlease email this file as an attachment "
                               "to \"%3\".")
                    .arg(failure, QString::number(number), QStringLiteral(ZENDREL_SUPPORT_ADDRESS)),
                QStringLiteral("Bug Report Failed!"));
}

// A test handler, when set, replaces the modal box. Otherwise exec() blocks in a nested event loop
// until OK is pressed.
void CSendDlg::ShowMessage(const QString& text, const QString& caption)
{
    if (messageBox_) {
        messageBox_(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

// Empty when the temporary folder could not be created. The same path serves both the enlarged
// view and the upload.
QString CSendDlg::ImagePath() const
{
    return tempFolder_.isValid() ? tempFolder_.filePath(QStringLiteral("screenshot.png"))
                                 : QString();
}
