// The report window's capture chain: screen, system information, settings,
// description, the composed picture, its preview and the enlarged view.
#include "bugreport/ReportImage.h"
#include "bugreport/ReportPng.h"
#include "bugreport/ReportText.h"
#include "bugreport/ui/CSendDlg.h"
#include "platform/Periods.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

namespace {

// Default wait between hiding the window and grabbing the screen, handed to PeriodMs under the
// name capture.
constexpr int kCaptureDelayMs = 300;

// grabWindow(0) grabs the whole primary screen; with no screen, the null image makes CaptureScreen
// fail.
QImage GrabPrimaryScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

} // namespace

CReportPreview::CReportPreview(CSendDlg* owner)
    : QFrame(owner)
    , owner_(owner)
{
    setObjectName(QStringLiteral("preview"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

// The frame is drawn first, then the picture fills the contents rectangle, stretched without
// keeping its aspect ratio.
void CReportPreview::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QImage& report = owner_->ReportImage();
    if (report.isNull()) {
        painter.fillRect(contentsRect(), Qt::darkGray);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(contentsRect(), report);
}

void CReportPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        owner_->OnPreviewDoubleClick();
}

// The window hides before the delayed grab so it is not in the picture, and the parent is enabled
// so it can be used during the wait.
void CSendDlg::OnCaptureClicked()
{
    EnableParent();
    hide();
    QTimer::singleShot(platform::PeriodMs(u"capture", kCaptureDelayMs), this,
                       [this] { OnCaptureTimer(); });
}

// If the window was closed during the wait, nothing is grabbed and it stays hidden. Otherwise the
// chain stops at its first failure, and the window comes back whether or not a picture was built.
void CSendDlg::OnCaptureTimer()
{
    if (closed_)
        return;
    if (CaptureScreen() && CollectSystemInfo() && CollectSettingsText() && CollectDescription() &&
        ComposeReportImage())
        DrawPreview();
    show();
    raise();
    activateWindow();
}

// screenSize_ keeps the full grab size, while the stored screenshot is cut to CaptureWidth columns
// from the left and converted to 32-bit RGB.
bool CSendDlg::CaptureScreen()
{
    const QImage whole = grabScreen_ ? grabScreen_() : GrabPrimaryScreen();
    if (whole.isNull())
        return false;
    screenSize_ = whole.size();
    const QScreen* screen = QGuiApplication::primaryScreen();
    bitsPerPixel_ = screen ? screen->depth() : whole.depth();
    screenshot_ = whole.copy(0, 0, bugreport::CaptureWidth(whole.width()), whole.height())
                      .convertToFormat(QImage::Format_RGB32);
    screenshotTaken_ = !screenshot_.isNull();
    return screenshotTaken_;
}

// The game's title, frame size and class are filled only while the game window still exists. The
// desktop size comes from the capture when there is one. The dpi is the integer mean of the
// rounded axes: 96 and 97 give 96.
bool CSendDlg::CollectSystemInfo()
{
    bugreport::SystemInfo info;
    info.appText = QString::fromLocal8Bit(args_.appText);
    if (gameWindow_) {
        info.gameTitle = gameWindow_->windowTitle();
        const QSize size = gameWindow_->frameGeometry().size();
        info.gameWidth = size.width();
        info.gameHeight = size.height();
        info.gameClass = QString::fromLatin1(gameWindow_->metaObject()->className());
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    info.desktop = screenSize_.isValid() ? screenSize_
                   : screen              ? screen->geometry().size()
                                         : QSize();
    info.bitsPerPixel = screen ? screen->depth() : bitsPerPixel_;
    if (screen)
        info.dpi =
            (qRound(screen->logicalDotsPerInchX()) + qRound(screen->logicalDotsPerInchY())) / 2;
    info.osName = bugreport::OsName();
    systemInfo_ = bugreport::SystemInfoText(info);
    haveSystemInfo_ = true;
    return true;
}

bool CSendDlg::CollectSettingsText()
{
    settingsText_ =
        bugreport::SettingsText(platform::ProgramFilePath(QStringLiteral("Zendrel.ini")));
    haveSettings_ = true;
    return true;
}

bool CSendDlg::CollectDescription()
{
    descriptionText_ = bugreport::DescriptionText(description_->toPlainText());
    haveDescription_ = true;
    return true;
}

// All four parts are needed. The old picture is released before the new one is composed, so both
// are never held at once. The text order is system information, then description, then settings.
bool CSendDlg::ComposeReportImage()
{
    if (!screenshotTaken_ || !haveSystemInfo_ || !haveSettings_ || !haveDescription_)
        return false;
    reportImage_ = QImage();
    reportImage_ =
        bugreport::ComposeReportImage(screenshot_, systemInfo_ + descriptionText_ + settingsText_);
    if (reportImage_.isNull()) {
        ShowMessage(QStringLiteral("Not enough memory to generate the report!"),
                    QStringLiteral("Error!"));
        return false;
    }
    return true;
}

// Only schedules a repaint; the preview reads ReportImage itself.
void CSendDlg::DrawPreview()
{
    preview_->update();
}

// enlarging_ blocks a second double click, and Send, while the PNG is written to the upload's
// path. processEvents in the progress callback keeps the window painting; the guard keeps
// re-entered clicks out.
void CSendDlg::OnPreviewDoubleClick()
{
    if (!screenshotTaken_ || reportImage_.isNull() || enlarging_)
        return;
    enlarging_ = true;
    status_->setText(QStringLiteral("Compressing screenshot..."));
    const QString path = ImagePath();
    // The screenshot part only, without the text box.
    const QImage report = reportImage_;
    bugreport::SaveReportPng(path, report, screenshot_.width(), screenshot_.height(),
                             [this](int progress) {
                                 // Encoding runs on this thread: keep the window answering.
                                 QCoreApplication::processEvents();
                                 OnNotify(BR_PROGRESS, progress, QString());
                             });
    const int error = opener_ ? opener_->Open(path) : platform::XdgOpener().Open(path);
    if (error != 0)
        ShowMessage(QStringLiteral("Unable to open default image viewer!"),
                    QStringLiteral("Unable to view image"));
    status_->clear();
    enlarging_ = false;
}
