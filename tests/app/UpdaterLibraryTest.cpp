// The real program opens the Updater library only when its update check
// starts: with the library in place the check reaches the server; with it
// missing, broken or without its functions the program says so in words and
// goes on with its list.
#include "ServerProcess.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::TempFolder;

const QString kVersionPath = QStringLiteral("/downloadverfiles/zendrelmainapp.txt");
const QString kListPath = QStringLiteral("/appdata/zendrel.gnames.txt");
constexpr int kWaitMs = 20000;

enum class Library { kReal, kMissing, kNotALibrary, kWithoutFunctions };

struct Case {
    const char* name;
    Library library;
    const char* said; // in the line on stderr; empty: no complaint, the check runs
};

// The build's program and libraries, copied as the build lays them out:
// zendrel/zendrel and lib/zendrel/, the Updater library as the case wants it.
QString ProgramCopy(const TempFolder& folder, Library library)
{
    const QString built = QStringLiteral(ZENDREL_APP);
    const QString builtLib = QFileInfo(built).absolutePath() + QStringLiteral("/../lib/zendrel/");
    const QString lib = folder.File(QStringLiteral("lib/zendrel/"));
    if (!QDir().mkpath(folder.File(QStringLiteral("zendrel"))) || !QDir().mkpath(lib))
        return QString();
    const QString updater = lib + QStringLiteral(ZENDREL_UPDATER_FILE);
    bool copied = true;
    switch (library) {
    case Library::kReal:
        copied = QFile::copy(builtLib + QStringLiteral(ZENDREL_UPDATER_FILE), updater);
        break;
    case Library::kMissing:
        break;
    case Library::kNotALibrary:
        testsupport::WriteFile(updater, "this is not a shared library\n");
        break;
    case Library::kWithoutFunctions:
        // A real shared library, just not the Updater.
        copied = QFile::copy(QStringLiteral(ZENDREL_SOUND_MODULE_FILE), updater);
        break;
    }
    const QString program = folder.File(QStringLiteral("zendrel/zendrel"));
    return copied && QFile::copy(built, program) ? program : QString();
}

// Waits (bounded) until `condition` holds while the program runs, collecting
// its stderr meanwhile.
bool WaitReading(QProcess& program, QByteArray& err, const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(kWaitMs);
    for (;;) {
        err += program.readAllStandardError();
        if (condition())
            return true;
        if (deadline.hasExpired() || program.state() != QProcess::Running)
            return false;
        program.waitForReadyRead(50);
    }
}

class UpdaterLibraryTest : public ::testing::TestWithParam<Case> {};

TEST_P(UpdaterLibraryTest, OpenedWhenTheCheckStarts)
{
    const Case& c = GetParam();
    TempFolder site;
    ASSERT_TRUE(QDir().mkpath(site.File(QStringLiteral("appdata"))));
    ASSERT_TRUE(QDir().mkpath(site.File(QStringLiteral("downloadverfiles"))));
    site.Write(kListPath.mid(1),
               "Game 1#Site 1#Game 1 Quibbit#Game1.exe#Setup1#0x0#1/1/2020#A quibbit.\r\n");
    site.Write(kVersionPath.mid(1), "3.3\n");
    testsupport::ServerProcess server(site.Path());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();

    TempFolder install;
    TempFolder home;
    home.Write(QStringLiteral("Zendrel.ini"), "[SOUND]\r\nPlaySoundOnStart:=0\r\n");
    const QString program = ProgramCopy(install, c.library);
    ASSERT_FALSE(program.isEmpty());
    QProcess zendrel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZENDREL_HOME"), home.Path());
    env.insert(QStringLiteral("HOME"), home.Path());
    env.insert(QStringLiteral("ZENDREL_SERVER"), server.BaseUrl());
    env.insert(QStringLiteral("ZENDREL_STORE"), server.BaseUrl());
    env.remove(QStringLiteral("ZENDREL_EXIT_WHEN_LISTED"));
    zendrel.setProcessEnvironment(env);
    zendrel.setReadChannel(QProcess::StandardError);
    zendrel.start(program, {});
    ASSERT_TRUE(zendrel.waitForStarted(5000));

    QByteArray err;
    const QByteArray said(c.said);
    const bool reached = WaitReading(zendrel, err, [&] {
        return said.isEmpty() ? server.Hits(kVersionPath) > 0 : err.contains(said);
    });
    // Whatever happened to the check, the program runs on with its list.
    const bool listFetched = WaitReading(zendrel, err, [&] { return server.Hits(kListPath) > 0; });
    const bool running = zendrel.state() == QProcess::Running;
    zendrel.terminate();
    if (!zendrel.waitForFinished(5000))
        zendrel.kill();
    zendrel.waitForFinished();
    err += zendrel.readAllStandardError();
    EXPECT_TRUE(reached) << "stderr: " << err.toStdString();
    EXPECT_TRUE(running) << "stderr: " << err.toStdString();
    EXPECT_TRUE(listFetched);
    if (said.isEmpty()) {
        EXPECT_GT(server.Hits(kVersionPath), 0);
        EXPECT_FALSE(err.contains("no update check")) << err.toStdString();
    } else {
        // One line that names the library where the program looked for it.
        const QByteArray library =
            QFile::encodeName(QFileInfo(install.Path()).canonicalFilePath()) + "/lib/zendrel/" +
            ZENDREL_UPDATER_FILE;
        QByteArray line = err.mid(err.indexOf("zendrel: no update check: "));
        line.truncate(line.indexOf('\n'));
        EXPECT_TRUE(line.contains(said)) << err.toStdString();
        EXPECT_TRUE(line.contains(library)) << err.toStdString();
        EXPECT_EQ(server.Hits(kVersionPath), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, UpdaterLibraryTest,
    ::testing::Values(Case{"Real", Library::kReal, ""},
                      Case{"Missing", Library::kMissing, "is missing"},
                      Case{"NotALibrary", Library::kNotALibrary, "cannot load the Updater library"},
                      Case{"WithoutFunctions", Library::kWithoutFunctions,
                           "lacks initUpdater or checkUpdate"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
