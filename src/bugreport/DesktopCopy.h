#pragma once

#include <QString>

namespace bugreport {

// The user's desktop folder: what `xdg-user-dir DESKTOP` names, else
// ~/Desktop; created when missing. Empty when there is none to be had.
QString DesktopFolder();

// Copies `file` into `folder` under the first free name "screenshot<i>.png",
// i = 1, 2, 3, ...; an existing file is never overwritten (nor a link
// followed). Returns i, or 0 when the copy failed.
int CopyToDesktop(const QString& file, const QString& folder);

} // namespace bugreport
