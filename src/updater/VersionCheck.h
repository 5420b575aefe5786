#pragma once

#include "platform/Download.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace updater {

// Results of a version check.
inline constexpr int kVersionDiffers = 0;
inline constexpr int kUpToDate = 1;
inline constexpr int kVersionDownloadFailed = -1;

// The most a version file may be: a version line and a checksum line.
inline constexpr qsizetype kMaxVersionFileBytes = 8 * 1024;

// Compares the first line of the version file at `path` with `version`, byte
// for byte: 0 when they differ (any difference, an older number too), 1 when
// they are equal or the line is empty or cannot be read. Reads no further
// than one byte past a line as long as `version`, however large the file.
int CompareFirstLine(const QString& path, QByteArrayView version);

// The setup's SHA-256 that the version file's second line may give as
// "sha256=" and 64 hex digits (lower case); empty when it gives none.
QByteArray SetupChecksum(const QString& path);

// Downloads the version file at `url` into a temporary file of its own in
// `folder`, compares its first line with `version` and removes the file
// again: 1, 0, or -1 when the download failed (a file longer than
// kMaxVersionFileBytes too). `setupSha256`, when given, receives
// SetupChecksum of the file; `downloadResult` the download's result.
int CheckVersion(const QString& url, const QString& folder, QByteArrayView version,
                 QByteArray* setupSha256 = nullptr,
                 platform::DownloadResult* downloadResult = nullptr);

} // namespace updater
