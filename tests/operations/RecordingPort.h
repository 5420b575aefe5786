#pragma once

#include "operations/InstallThread.h"

#include <QMutex>
#include <QString>
#include <QStringList>

// The events RecordingPort records for a timer armed or killed.
inline QString SetTimerEvent(int id, int ms)
{
    return QStringLiteral("set %1 %2").arg(id).arg(ms);
}
inline QString KillTimerEvent(int id)
{
    return QStringLiteral("kill %1").arg(id);
}

// Records what the install worker asks of the window, from any thread.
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
    void SetTimer(int id, int ms) override
    {
        QMutexLocker lock(&mutex);
        events << SetTimerEvent(id, ms);
    }
    void KillTimer(int id) override
    {
        QMutexLocker lock(&mutex);
        events << KillTimerEvent(id);
    }
    QMutex mutex;
    QString info;
    QStringList captions;
    QStringList events;
};
