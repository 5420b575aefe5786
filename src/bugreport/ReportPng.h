#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace bugreport {

// The progress of SaveReportPng runs from 0 towards this value.
inline constexpr int kProgressMax = 8192;

// Writes the top `height` rows of `image`, `width` pixels wide, to `path` as an
// 8-bit RGB PNG (zlib level 9, no ancillary chunks), replacing the file.
// `onProgress` receives 0, then row * kProgressMax / height before each row,
// then 0. False when the size does not fit the image, the file cannot be
// written or the encoder fails; a partial file may then remain.
bool SaveReportPng(const QString& path, const QImage& image, int width, int height,
                   const std::function<void(int progress)>& onProgress = {});

} // namespace bugreport
