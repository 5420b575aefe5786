// The sending run: encode the report picture, then upload it, on a worker
// thread that reaches the window only through its channel.
#include "bugreport/ReportPng.h"
#include "bugreport/ReportText.h"
#include "bugreport/ReportUpload.h"
#include "bugreport/ui/CSendDlg.h"
#include "platform/Workers.h"

#include <QDateTime>
#include <QLineEdit>

namespace {

// Everything the run reads, copied before it starts: the window may change
// or go while the run goes on.
struct SendJob {
    QImage report;
    QString pngPath;
    QString email;
    QString appText;
    QString extraText;
    bugreport::UploadTarget target;
    // Reached on its own thread only, through the channel, which drops what
    // is posted once the window has gone.
    CSendDlg* window = nullptr;
    std::shared_ptr<platform::WindowChannel> channel;

    void Notify(int code, int value, const QString& text = {}) const
    {
        channel->Post(
            [window = window, code, value, text] { window->OnNotify(code, value, text); });
    }
};

void SendReport(const SendJob& job)
{
    const auto progress = [&job](int value) { job.Notify(BR_PROGRESS, value); };
    job.Notify(BR_STATUS, 0, QStringLiteral("Compressing image data..."));
    if (!bugreport::SaveReportPng(job.pngPath, job.report, job.report.width(), job.report.height(),
                                  progress)) {
        job.Notify(BR_FAILED, 0, QStringLiteral("Failed to compressing image data!"));
        return;
    }
    const std::optional<QString> name = bugreport::RemoteFileName(
        job.email, QDateTime::currentDateTimeUtc().time(), job.appText, job.extraText);
    if (!name) {
        job.Notify(BR_FAILED, 0, QStringLiteral("The E-Mail address entered is not valid!"));
        return;
    }
    bugreport::UploadTarget target = job.target;
    target.remoteName = *name;
    const bugreport::UploadResult result = bugreport::SendReportFile(
        job.pngPath, target, [&job](const QString& text) { job.Notify(BR_STATUS, 0, text); },
        progress);
    job.Notify(result.ok ? BR_DONE : BR_FAILED, 0, result.text);
}

} // namespace

void CSendDlg::StartUpload()
{
    SendJob job;
    job.report = reportImage_;
    job.pngPath = ImagePath();
    job.email = email_->text();
    job.appText = QString::fromLocal8Bit(args_.appText);
    job.extraText = QString::fromLocal8Bit(args_.extraText);
    job.target.host = QString::fromLocal8Bit(args_.ftpHost);
    job.target.port = args_.ftpPort;
    job.target.user = QString::fromLocal8Bit(args_.ftpUser);
    job.target.password = QString::fromLocal8Bit(args_.ftpPassword);
    job.window = this;
    job.channel = channel_;
    if (!platform::StartWorker([job = std::move(job)] { SendReport(job); }))
        OnNotify(BR_FAILED, 0, QStringLiteral("Out of memory!"));
}
