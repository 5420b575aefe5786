#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// Replaces the file at `path` with `data`: the bytes go to a sibling
// temporary file, which is renamed over the target only once it is complete
// and flushed. On any failure the old file stays as it was and `error`
// receives the errno value of the failing step. A symbolic link is followed:
// its target is replaced and the link kept.
bool WriteFileAtomically(const QString& path, QByteArrayView data, int* error = nullptr);

// Creates and opens for writing a new hidden sibling of the file `target`
// (an encoded path), named from its name, `tag` and a number unique in this
// process. Returns the descriptor, or -1 with the errno value in `err`.
int OpenUniqueSibling(const QByteArray& target, const char* tag, QByteArray* tempName, int* err);

// Deletes a file; a file that is already gone counts as deleted.
bool RemoveFileIfExists(const QString& path, int* error = nullptr);

// Tests inject a failing disk here (for example ENOSPC): while set, every
// atomic write and every download to a file fails at its write step with
// this errno. 0 switches it off.
void SetWriteFaultForTesting(int err);
int InjectedWriteFault();

} // namespace platform
