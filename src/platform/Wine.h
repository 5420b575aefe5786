#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

inline constexpr char kWineVariable[] = "ZENDREL_WINE";

// The Wine programs Zendrel runs.
struct WineTools {
    QString wine;       // the loader that runs a Windows program
    QString wineserver; // empty when none was found
};

// $ZENDREL_WINE when not empty (and nothing else then), else "wine" on PATH;
// wineserver beside it, on PATH, or where Debian keeps it. nullopt when
// there is no Wine to run.
std::optional<WineTools> FindWine();

// Whether the Wine at `wine` has the Windows side for programs of this PE
// machine (its i386-windows or x86_64-windows libraries). Debian ships the
// 32-bit side in "wine32:i386", apart from "wine". Asked once per process and
// machine for each Wine.
bool WineRunsMachine(const QString& wine, std::uint16_t machine);

// Why a Windows program of this machine cannot run here, as a system error
// code of ours (StartErrors.h); 0 when it can.
int WineProblemFor(std::uint16_t machine);

} // namespace platform
