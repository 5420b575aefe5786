#pragma once

#include "operations/InstallThread.h"

#include <QMutex>
#include <QString>
#include <QStringList>

// Records what the install worker tells the window, from any thread.
class RecordingPort final : public operations::InstallPort {
public:
    void SetInfoText(const QString& text) override
    {
        QMutexLocker lock(&mutex);
        info = text;
    }
    QString InfoText() override
    {
        QMutexLocker lock(&mutex);
        return info;
    }
    void SetInstallCaption(const QString& caption) override
    {
        QMutexLocker lock(&mutex);
        captions << caption;
    }
    void DownloadStarted() override { Record(kDownloadStarted); }
    void DownloadEnded() override { Record(kDownloadEnded); }
    void InstallerStepDone() override { Record(kInstallerStepDone); }
    void Failed() override { Record(kFailed); }

    static constexpr char16_t kDownloadStarted[] = u"download started";
    static constexpr char16_t kDownloadEnded[] = u"download ended";
    static constexpr char16_t kInstallerStepDone[] = u"installer step done";
    static constexpr char16_t kFailed[] = u"failed";
    void Record(const char16_t* event)
    {
        QMutexLocker lock(&mutex);
        events << QString::fromUtf16(event);
    }

    QMutex mutex;
    QString info;
    QStringList captions;
    QStringList events;
};
