/*
 * Base fixture for window tests that install from the demo site through a web server. SetUp points
 * the install folder into the test home and turns off the start sound; it also sets the demo
 * installer delay and the period variables, and TearDown removes them again. Helpers open the main
 * window and wait until its list download ends, and look entries up in the demo site's own list.
 */
#pragma once

// A main window over the real maker's web server on 127.0.0.1 serving the
// demo site, with an install folder of its own; the demo installers run
// detached.
#include "ServerProcess.h"
#include "WindowTestSupport.h"
#include "catalogue/ListFile.h"

#include <QTest>
#include <functional>

namespace windowtest {

inline const QString kSite = QStringLiteral(ZENDREL_DEMO_SITE_DIR);
inline const QString kListPath = QStringLiteral("/appdata/zendrel.gnames.txt");
inline const QByteArray kOldList = ListLine(QStringLiteral("Old Game"), QStringLiteral("Arena"));

class InstallTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WriteSettings("[SOUND]\r\nPlaySoundOnStart:=0\r\n[GENERAL]\r\nInstallDir:=" +
                      InstallDir().toUtf8() + "\r\n");
        qputenv("ZENDREL_DEMO_INSTALL_DELAY_MS", "0");
        qputenv("ZENDREL_PERIODS", "stall=600");
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        // Set only by UseServer, but cleared after every test so no later test inherits the server
        // address.
        qunsetenv("ZENDREL_SERVER");
        qunsetenv("ZENDREL_PERIODS");
        qunsetenv("ZENDREL_DEMO_INSTALL_DELAY_MS");
    }
    QString InstallDir() const { return Home() + QStringLiteral("/Quibbits"); }
    void UseServer(const QString& base) { qputenv("ZENDREL_SERVER", base.toUtf8()); }
    CZendrelDlg& OpenRefreshed(const QByteArray& localList = QByteArray())
    {
        CZendrelDlg& window = Open(localList);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.ListLoading(); }, 20000));
        return window;
    }
    bool WaitFor(const std::function<bool()>& done, int ms = 20000)
    {
        return QTest::qWaitFor(done, ms);
    }
    bool ControlsEnabled()
    {
        return Control(ControlId::kList)->isEnabled() &&
               Control(ControlId::kInstallButton)->isEnabled();
    }
    // Returns a default entry when no entry of the demo list has that name.
    CatalogueEntry DemoEntry(const QString& game)
    {
        EntrySequence entries;
        LoadListFile(kSite + kListPath, entries);
        for (const CatalogueEntry& e : entries)
            if (e.gameName == game)
                return e;
        return {};
    }
};

} // namespace windowtest
