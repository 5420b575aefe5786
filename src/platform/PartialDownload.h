#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace platform {

// The body of a download that stopped early, kept beside its target with a
// note of what it is, so a later download of the same URL can continue it.
// One per target: hidden siblings ".<name>.partial" and ".<name>.partial-note".
struct PartialDownload {
    QByteArray bodyPath; // encoded paths
    QByteArray notePath;
};

PartialDownload PartialDownloadFor(const QByteArray& target);

struct ResumeNote {
    QByteArray url;
    // The server's strong ETag or its Last-Modified for the held bytes.
    QByteArray validator;
    std::uint64_t bytes = 0;
};

// Empty when the note is missing or malformed.
std::optional<ResumeNote> ReadResumeNote(const QByteArray& notePath);
// Replaces the note atomically; false when it could not be written.
bool WriteResumeNote(const QByteArray& notePath, const ResumeNote& note);

// A validator that guards a continued download: a strong ETag or a date.
bool UsableValidator(const QByteArray& validator);

} // namespace platform
