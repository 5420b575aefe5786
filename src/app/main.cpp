#include "app/CZendrelApp.h"
#include "catalogue/FileNames.h"
#include "commandline/CommandLine.h"
#include "platform/AtomicFile.h"
#include "platform/CurlSetup.h"
#include "platform/FontWarmUp.h"
#include "platform/ProgramFolder.h"
#include "platform/StartTrace.h"
#include "platform/Workers.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    platform::TracePhase("main");
    // Answered before QApplication: --help and --version need no display.
    const int answered = commandline::AnswerBeforeStart(argc, argv, stdout, stderr);
    if (answered >= 0)
        return answered;
    // The window's first text needs the font configuration: read it while
    // the application connects to the display.
    platform::FontWarmUp fonts;
    // What a killed or crashed Zendrel left behind; never what another
    // running one still writes.
    platform::RemoveStaleTemporaryFiles(platform::ProgramFolder());
    // An installed Zendrel starts with the shipped list until the first
    // download replaces it.
    platform::ProvideShippedFile(QString::fromLatin1(kListFileName));

    QApplication application(argc, argv);
    platform::TracePhase("application");
    fonts.Wait();
    platform::TracePhase("fonts-read");
    // The list's download needs libcurl and its libraries, a few ms to open:
    // opened while the window is built, once the application has opened
    // its own plugins.
    platform::OpenCurlAhead();
    QApplication::setApplicationName(QStringLiteral("Zendrel"));
    QApplication::setDesktopFileName(QStringLiteral("zendrel"));
    CZendrelApp app;
    app.InitInstance();
    // Transfers still running (on workers or the updater's thread) leave no
    // files behind.
    platform::RemoveOwnTemporaryFiles();
    // Workers still running are not waited for; they must not outlive the
    // application object they report to.
    if (platform::RunningWorkers() > 0) {
        std::fflush(nullptr);
        _exit(0);
    }
    return 0;
}
