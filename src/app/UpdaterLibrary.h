#pragma once

#include "Updater.h"

#include <QString>

// The Updater library's functions the window calls. The library brings the
// updater's windows and its own copy of the download code, none of which the
// first screen needs, so it is opened when the update check starts rather
// than linked.
struct UpdaterFunctions {
    decltype(&::initUpdater) initUpdater = nullptr;
    decltype(&::checkUpdate) checkUpdate = nullptr;
};

struct UpdaterLibrary {
    UpdaterFunctions functions; // all set, or none
    QString error;              // why they are not, in words
};

// Opens the library where the build and the install put it (the library
// folder beside the program's, relative to the program) once per process and
// resolves its functions; later calls return the same answer.
const UpdaterLibrary& OpenUpdaterLibrary();
