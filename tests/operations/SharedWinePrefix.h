#pragma once

#include "TestSupport.h"
#include "platform/Wine.h"

#include <QDir>
#include <QFile>
#include <QString>

// Points HOME at `home` (Wine keeps caches there) and Zendrel's program
// folder at the run's one Wine home, whose prefix the Wine tests share.
// Returns why the test cannot run here, or an empty text.
inline QString UseSharedWinePrefix(const testsupport::TempFolder& home)
{
    qputenv("HOME", QFile::encodeName(home.Path()));
    qputenv("ZENDREL_HOME", ZENDREL_TEST_WINE_HOME);
    qunsetenv(platform::kWineVariable);
    if (!platform::FindWine())
        return QStringLiteral("no wine on PATH: install wine and wine32:i386 (scripts/test does)");
    QDir().mkpath(QStringLiteral(ZENDREL_TEST_WINE_HOME));
    return {};
}
