#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace platform {

struct StartRequest {
    QString program;             // path of the file to run; never looked up in PATH
    QStringList arguments;       // passed as they are: no shell, no re-parsing
    QString workingFolder;       // empty: the caller's
    bool makeExecutable = false; // give the file its run bit first (downloads)
    QString programName = {};    // the name the program sees as its own; empty: `program`
};

struct StartResult {
    int error = 0; // 0, or the system error code (ErrorCodes.h, StartErrors.h) of the failed start
    pid_t pid = -1;
    bool ok() const { return error == 0; }
};

// Starts a program detached: its own session, standard streams on /dev/null,
// never waited for and never left as a zombie. Reports whether exec succeeded.
// What runs it is decided by the file's bytes: an ELF file or "#!" script
// runs as it is; a Windows program runs through Wine in Zendrel's prefix
// (made first when needed, which may take a minute: never call this on the
// window thread), from its own folder when no working folder is given. A
// file that is neither, or a damaged Windows program, or one this Wine
// cannot run, is refused with a code from StartErrors.h.
StartResult StartDetached(const StartRequest& request);

// Adds the execute bits matching the read bits of a file.
bool MakeExecutable(const QString& path, int* error = nullptr);

} // namespace platform
