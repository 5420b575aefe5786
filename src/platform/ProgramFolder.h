#pragma once

#include <QString>

namespace platform {

// The folder that holds the program's own files ("gnames.txt", "Zendrel.ini",
// ...): $ZENDREL_HOME when set; else the executable's folder when a file
// "Zendrel.portable" lies beside the executable; else $XDG_DATA_HOME/zendrel
// (default ~/.local/share/zendrel), created on first use. No trailing slash.
QString ProgramFolder();

// `name` inside the program folder.
QString ProgramFilePath(const QString& name);

// The folder of the running executable.
QString ExecutableFolder();

inline constexpr char kPortableMarker[] = "Zendrel.portable";

// The folder of the files an installed Zendrel ships (the default list):
// <prefix>/share/zendrel beside <prefix>/bin, found from the executable so an
// installed tree can be moved as a whole. A build tree has none.
QString ShippedDataFolder();

// Gives the program folder the shipped copy of `name` when it has none, so a
// first start shows the shipped file (the default list) even offline. A file
// already there is never touched. True when a copy was made.
bool ProvideShippedFile(const QString& name);

} // namespace platform
