// The sending run: encode the report picture, then upload it, on a worker
// thread that reports back only through the notifier.
#include "bugreport/ReportPng.h"
#include "bugreport/ReportText.h"
#include "bugreport/ReportUpload.h"
#include "bugreport/ui/CSendDlg.h"
#include "operations/WindowRequests.h"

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
    std::shared_ptr<ReportNotifier> notifier;
};

void SendReport(const SendJob& job)
{
    ReportNotifier& notify = *job.notifier;
    const auto progress = [&notify](int value) { notify.Post(BR_PROGRESS, value); };
    notify.Post(BR_STATUS, 0, QStringLiteral("Compressing image data..."));
    if (!bugreport::SaveReportPng(job.pngPath, job.report, job.report.width(), job.report.height(),
                                  progress)) {
        notify.Post(BR_FAILED, 0, QStringLiteral("Failed to compressing image data!"));
        return;
    }
    const std::optional<QString> name = bugreport::RemoteFileName(
        job.email, QDateTime::currentDateTimeUtc().time(), job.appText, job.extraText);
    if (!name) {
        notify.Post(BR_FAILED, 0, QStringLiteral("The E-Mail address entered is not valid!"));
        return;
    }
    bugreport::UploadTarget target = job.target;
    target.remoteName = *name;
    const bugreport::UploadResult result = bugreport::SendReportFile(
        job.pngPath, target, [&notify](const QString& text) { notify.Post(BR_STATUS, 0, text); },
        progress);
    notify.Post(result.ok ? BR_DONE : BR_FAILED, 0, result.text);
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
    job.notifier = notifier_;
    if (!operations::StartWorker([job = std::move(job)] { SendReport(job); }))
        OnNotify(BR_FAILED, 0, QStringLiteral("Out of memory!"));
}
