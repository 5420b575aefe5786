/*
 * Loads the Updater shared library from a path fixed relative to the program's folder and resolves
 * its initUpdater and checkUpdate entry points. Open returns either both function pointers with no
 * error, or neither with a readable error. OpenUpdaterLibrary keeps the first result in a
 * function-local static, so a failed load is never retried within the process.
 */
#include "app/UpdaterLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

QString LibraryPath()
{
    // cleanPath folds the relative segments between the program's folder and the library into one
    // path.
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/" ZENDREL_LIB_FROM_BIN "/zendrel/" ZENDREL_UPDATER_FILE));
}

UpdaterLibrary Open()
{
    UpdaterLibrary opened;
    const QString path = LibraryPath();
    // Checked first: QLibrary would try other names and report the last.
    if (!QFileInfo::exists(path)) {
        opened.error = QStringLiteral("the Updater library %1 is missing").arg(path);
        return opened;
    }
    // Never unloaded: its check thread and windows may outlive any caller.
    QLibrary library(path);
    if (!library.load()) {
        opened.error =
            QStringLiteral("cannot load the Updater library: %1").arg(library.errorString());
        return opened;
    }
    UpdaterFunctions functions;
    functions.initUpdater =
        reinterpret_cast<decltype(functions.initUpdater)>(library.resolve("initUpdater"));
    functions.checkUpdate =
        reinterpret_cast<decltype(functions.checkUpdate)>(library.resolve("checkUpdate"));
    // If either symbol is missing, functions stays at its null defaults and only the error is
    // filled in.
    if (functions.initUpdater == nullptr || functions.checkUpdate == nullptr) {
        opened.error =
            QStringLiteral("the Updater library %1 lacks initUpdater or checkUpdate").arg(path);
        return opened;
    }
    opened.functions = functions;
    return opened;
}

} // namespace

const UpdaterLibrary& OpenUpdaterLibrary()
{
    // Initialised on the first call only, once even under concurrent callers, as C++11 guarantees
    // for function statics.
    static const UpdaterLibrary library = Open();
    return library;
}
