/*
 * Finds the Wine loader and its server, and decides whether that Wine can run programs of a given
 * PE machine. FindWine takes the loader from the variable or PATH, makes it absolute, then looks
 * for wineserver beside it, on PATH, then in the fixed Debian folders. WineRunsMachine looks for
 * ntdll.dll under the machine's Windows-side folder in the install root's lib folders, remembering
 * each answer per loader path and machine. WineProblemFor chains both checks into one start error
 * code.
 */
#include "platform/Wine.h"

#include "platform/ExecutableKind.h"
#include "platform/StartErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <map>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Where Debian keeps the servers its "wineserver" script chooses between.
const char* const kDebianWineservers[] = {"/usr/lib/wine/wineserver64",
                                          "/usr/lib/wine/wineserver32"};

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The folder beside the loader comes first, so a Wine installed under its own root is paired with
// its own server rather than one on PATH; empty when all three looks fail.
QString FindWineserver(const QString& wine)
{
    const QString beside = QFileInfo(wine).absolutePath() + QStringLiteral("/wineserver");
    if (IsExecutableFile(beside))
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    if (!onPath.isEmpty())
        return onPath;
    for (const char* path : kDebianWineservers) {
        if (IsExecutableFile(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    }
    return {};
}

// The Windows-side folder Wine loads programs of this machine with.
QString WindowsSideFolder(std::uint16_t machine)
{
    // Every machine other than i386 is treated as x86_64.
    return machine == kMachineI386 ? QStringLiteral("i386-windows")
                                   : QStringLiteral("x86_64-windows");
}

// The install root's lib folders: lib/wine, lib64/wine, lib/<multiarch>/wine.
QStringList WineLibraryFolders(const QString& wine)
{
    // Resolving links lets a loader reached through a link on PATH lead to the real install;
    // canonicalFilePath is empty for a missing file, and then the path as given is used. The root
    // is the loader folder's parent: /opt/wine/bin/wine gives /opt/wine.
    const QString real = QFileInfo(wine).canonicalFilePath();
    QDir root(QFileInfo(real.isEmpty() ? wine : real).absolutePath());
    root.cdUp();
    QStringList folders;
    const QStringList libs = root.entryList({QStringLiteral("lib*")}, QDir::Dirs);
    for (const QString& lib : libs) {
        const QString libPath = root.filePath(lib);
        folders << libPath + QStringLiteral("/wine");
        // Multiarch folders such as lib/x86_64-linux-gnu are searched as well.
        const QStringList arches = QDir(libPath).entryList({QStringLiteral("*-linux-*")},
                                                           QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& arch : arches)
            folders << libPath + QLatin1Char('/') + arch + QStringLiteral("/wine");
    }
    return folders;
}

bool LooksForWindowsSide(const QString& wine, std::uint16_t machine)
{
    const QString side = WindowsSideFolder(machine);
    const QStringList folders = WineLibraryFolders(wine);
    for (const QString& folder : folders) {
        // For example, /opt/wine/lib/wine/i386-windows/ntdll.dll for an i386 program.
        if (QFileInfo::exists(folder + QLatin1Char('/') + side + QStringLiteral("/ntdll.dll")))
            return true;
    }
    return false;
}

} // namespace

std::optional<WineTools> FindWine()
{
    QString wine;
    // A variable that is set but empty counts as unset, so PATH is searched instead.
    if (!qEnvironmentVariableIsEmpty(kWineVariable))
        wine = qEnvironmentVariable(kWineVariable);
    else
        wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wine.isEmpty() || !IsExecutableFile(wine))
        return std::nullopt;
    wine = QFileInfo(wine).absoluteFilePath();
    return WineTools{wine, FindWineserver(wine)};
}

bool WineRunsMachine(const QString& wine, std::uint16_t machine)
{
    static std::mutex mutex;
    // Keyed by the exact path string, so two spellings of one loader are separate entries; nothing
    // is ever removed, so an answer holds for the rest of the process.
    static std::map<std::pair<QString, std::uint16_t>, bool> known;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(wine, machine);
    const auto found = known.find(key);
    if (found != known.end())
        return found->second;
    // The file-system look runs under the lock, so callers asking about other loaders or machines
    // wait meanwhile.
    const bool runs = LooksForWindowsSide(wine, machine);
    known.emplace(key, runs);
    return runs;
}

int WineProblemFor(std::uint16_t machine)
{
    const std::optional<WineTools> tools = FindWine();
    if (!tools)
        return kStartNoWine;
    if (!WineRunsMachine(tools->wine, machine))
        return machine == kMachineI386 ? kStartNoWine32 : kStartNoWine64;
    return 0;
}

} // namespace platform
