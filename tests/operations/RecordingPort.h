#pragma once

#include "operations/InstallThread.h"

#include <QMutex>
#include <QString>
#include <QStringList>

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
        events << QStringLiteral("set %1 %2").arg(id).arg(ms);
    }
    void KillTimer(int id) override
    {
        QMutexLocker lock(&mutex);
        events << QStringLiteral("kill %1").arg(id);
    }
    QMutex mutex;
    QString info;
    QStringList captions;
    QStringList events;
};
