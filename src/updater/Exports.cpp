// The library's C interface.
#include "Updater.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "updater/LineFile.h"
#include "updater/UpdateRun.h"
#include "updater/WindowThread.h"

#include <QFile>
#include <system_error>
#include <thread>

namespace {

// A null C string becomes an empty array instead of being read.
QByteArray Copy(const char* text)
{
    return text ? QByteArray(text) : QByteArray();
}

// A file of the program folder, named by one path component; empty otherwise.
QString ProgramFile(const char* fileName)
{
    const QString name = fileName ? QFile::decodeName(fileName) : QString();
    // A name that IsSafeFileName rejects gives an empty path, which the two line functions below
    // treat as failure.
    return platform::IsSafeFileName(name) ? platform::ProgramFilePath(name) : QString();
}

} // namespace

bool initUpdater(void* ownerWindow, const char* appName, const char* version,
                 const char* versionFileUrl, const char* mainSetupUrl, const char* updatesPageUrl,
                 int statusControlId)
{
    // Each call replaces the whole stored Settings, so an argument passed as null clears its
    // earlier value; the result is true in every case.
    updater::Settings settings;
    settings.owner = static_cast<QWidget*>(ownerWindow);
    settings.appName = Copy(appName);
    settings.version = Copy(version);
    settings.versionFileUrl = Copy(versionFileUrl);
    settings.mainSetupUrl = Copy(mainSetupUrl);
    settings.updatesPageUrl = Copy(updatesPageUrl);
    settings.statusControlId = statusControlId;
    updater::StoreSettings(settings);
    return true;
}

int checkUpdate(bool wait)
{
    // One check at a time: they would share the program folder's setup file.
    if (!updater::BeginCheck())
        return wait ? -1 : 0;
    // A waiting caller runs the check on its own thread and gets RunCheck's result after the claim
    // is released.
    if (wait) {
        const int result = updater::RunCheck(true);
        updater::EndCheck();
        return result;
    }
    try {
        // Otherwise a detached thread runs the check and releases the claim itself, and the caller
        // gets 0 at once.
        std::thread([] {
            updater::RunCheck(false);
            updater::EndCheck();
        }).detach();
    } catch (const std::system_error&) {
        // The thread could not start, so the claim is released here; without this every later
        // check would be refused.
        updater::EndCheck();
    }
    return 0;
}

int isUptodate(void)
{
    return updater::IsUptodateWith(updater::CurrentSettings(), *updater::OpenWindowChannel());
}

bool readFromLine(const char* fileName, int lineNumber, const char* text)
{
    const QString path = ProgramFile(fileName);
    return text && !path.isEmpty() && updater::ReadFromLine(path, lineNumber, text);
}

int writeAtLine(const char* fileName, const char* text, int lineNumber)
{
    const QString path = ProgramFile(fileName);
    // A null text or a refused name returns 0 without touching any file.
    return text && !path.isEmpty() ? updater::WriteAtLine(path, text, lineNumber) : 0;
}
