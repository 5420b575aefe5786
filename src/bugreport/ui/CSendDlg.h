#pragma once

#include "platform/Opener.h"
#include "platform/WindowChannel.h"

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

class CAnimatedButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

// What the caller of the reporter hands over: texts are narrow (local 8-bit).
struct ReportArguments {
    QWidget* parentWindow = nullptr;
    QByteArray appText;
    QByteArray ftpHost;
    int ftpPort = 21;
    QByteArray ftpUser;
    QByteArray ftpPassword;
    QByteArray extraText;
    QWidget* gameWindow = nullptr;
};

// What the sending run tells the report window: a status text, a progress
// position (0 to 8192; 0 hides the bar), and the end of the run.
enum BrNotifyCode { BR_STATUS = 1, BR_PROGRESS = 2, BR_DONE = 3, BR_FAILED = 4 };

class CSendDlg;

// The preview of the report picture: the whole picture stretched smoothly
// over it, dark grey while there is none. A double click asks the report
// window to show the picture enlarged.
class CReportPreview : public QFrame {
public:
    explicit CReportPreview(CSendDlg* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CSendDlg* owner_;
};

// The report window "Send Bug Report": a screenshot with the user's e-mail
// address and description, sent as one picture to the maker's FTP server.
class CSendDlg : public QWidget {
public:
    explicit CSendDlg(const ReportArguments& arguments);
    ~CSendDlg() override;

    // Shows the window over its parent and disables the parent.
    void Open();
    // Cancel: re-enables the parent and closes the window.
    void CloseReport();
    bool Closed() const { return closed_; }
    // Runs once, when the window closes.
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    void OnSendClicked();
    void OnCaptureClicked();
    void CheckEmails();
    void OnPreviewDoubleClick();
    void OnNotify(int code, int value, const QString& text);

    bool CaptureScreen();
    bool CollectSystemInfo();
    bool CollectSettingsText();
    bool CollectDescription();
    bool ComposeReportImage();
    void DrawPreview();

    const QImage& Screenshot() const { return screenshot_; }
    const QImage& ReportImage() const { return reportImage_; }
    QSize ScreenSize() const { return screenSize_; }
    QString ImagePath() const;
    bool ScreenshotTaken() const { return screenshotTaken_; }
    bool DescriptionPresent() const { return descriptionPresent_; }
    bool EmailsMatch() const { return emailsMatch_; }
    bool EmailValid() const { return emailValid_; }

    // Test seams: message boxes, the viewer for the enlarged picture, the
    // desktop folder, and the screen grab (the whole screen as an image).
    using MessageBoxHandler = std::function<void(const QString& text, const QString& caption)>;
    void SetMessageBoxHandler(MessageBoxHandler handler) { messageBox_ = std::move(handler); }
    void SetOpener(platform::Opener* opener) { opener_ = opener; }
    void SetDesktopFolder(std::function<QString()> folder) { desktopFolder_ = std::move(folder); }
    void SetScreenGrabber(std::function<QImage()> grabber) { grabScreen_ = std::move(grabber); }

    // Tests: runs on every report window as soon as it is built.
    static void SetCreationHookForTesting(std::function<void(CSendDlg&)> hook);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QLabel* AddLabel(const QString& text, const QRect& place, Qt::Alignment alignment = {});
    QLineEdit* AddEmailField(const QRect& place);
    void SetControlsEnabled(bool enabled);
    void OnSendingEnded(int code, const QString& text);
    void SaveToDesktop(const QString& failure);
    void ShowMessage(const QString& text, const QString& caption);
    void StartUpload();
    void OnCaptureTimer();
    void EnableParent();

    ReportArguments args_;
    QPointer<QWidget> parent_;
    QPointer<QWidget> gameWindow_;
    std::shared_ptr<platform::WindowChannel> channel_;
    QTemporaryDir tempFolder_;

    CReportPreview* preview_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* verify_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    CAnimatedButton* send_ = nullptr;
    CAnimatedButton* capture_ = nullptr;
    CAnimatedButton* cancel_ = nullptr;

    QString systemInfo_;
    QString settingsText_;
    QString descriptionText_;
    bool haveSystemInfo_ = false;
    bool haveSettings_ = false;
    bool haveDescription_ = false;

    bool screenshotTaken_ = false;
    bool descriptionPresent_ = false;
    bool emailsMatch_ = true;
    bool emailValid_ = false;
    bool closed_ = false;
    bool enlarging_ = false;

    QImage screenshot_;
    QSize screenSize_;
    int bitsPerPixel_ = 0;
    QImage reportImage_;

    MessageBoxHandler messageBox_;
    platform::Opener* opener_ = nullptr;
    std::function<QString()> desktopFolder_;
    std::function<QImage()> grabScreen_;
    std::function<void()> onClosed_;
};
