#pragma once

#include <QString>
#include <QStringList>

// The folders in which a quibbit's executable is looked for, in order:
// prevInstallDir (only when not empty), installDir, ~/Games,
// ~/Games/Zendrel Quibbits, /opt.
QStringList ExecutableSearchBases(const QString& prevInstallDir, const QString& installDir);

// The first base/title/exeName that is a regular file (or a link to one).
// Empty when there is none, or when title or exeName is not a safe single
// path component (then nothing is looked up at all).
QString FindExecutable(const QStringList& bases, const QString& title, const QString& exeName);
