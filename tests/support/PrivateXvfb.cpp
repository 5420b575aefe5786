/*
 * Starts Xvfb as a child that writes its display number to standard output through -displayfd 1,
 * waits up to 10 s for it, then exports DISPLAY and QT_QPA_PLATFORM=xcb. Stop terminates, killing
 * after 3 s.
 */
#include "PrivateXvfb.h"

namespace testsupport {

namespace {
constexpr int kStartMs = 10000;
constexpr int kStopMs = 3000;
} // namespace

bool PrivateXvfb::Start(const QString& screen)
{
    xvfb_.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                 QStringLiteral("0"), screen});
    QByteArray number;
    while (!number.contains('\n') && xvfb_.waitForReadyRead(kStartMs))
        number += xvfb_.readAllStandardOutput();
    if (number.trimmed().isEmpty())
        return false;
    // Output "99\n" gives DISPLAY ":99".
    qputenv("DISPLAY", ":" + number.trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

PrivateXvfb::~PrivateXvfb()
{
    Stop();
}

void PrivateXvfb::Stop()
{
    if (xvfb_.state() == QProcess::NotRunning)
        return;
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(kStopMs))
        xvfb_.kill();
    xvfb_.waitForFinished();
}

} // namespace testsupport
