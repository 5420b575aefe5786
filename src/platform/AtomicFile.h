#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// How an atomic write treats a symbolic link at its path: Follow replaces
// the file it names and keeps the link (only for the settings and list
// files, which users link on purpose); Replace puts the file where the link
// was, so a link planted in the folder is never written through.
enum class LinkAtPath { Follow, Replace };

// Replaces the file at `path` with `data`: the bytes go to a sibling
// temporary file, which is renamed over the target only once it is complete
// and flushed. On any failure the old file stays as it was and `error`
// receives the errno value of the failing step.
bool WriteFileAtomically(const QString& path, QByteArrayView data, int* error = nullptr,
                         LinkAtPath atLink = LinkAtPath::Replace);

// A new hidden file beside the file `target` (an encoded path) for bytes that
// will replace it or be read and dropped: ".<name><tag><pid>-<random>",
// created exclusively and never through a link, so nothing planted in the
// folder is written. It is locked (flock) for as long as this object holds
// it: a start removes the ones nobody holds (RemoveStaleTemporaryFiles).
// Removed when the object ends, unless ReplaceTarget renamed it.
class TemporarySibling {
public:
    TemporarySibling(const QByteArray& target, const char* tag);
    ~TemporarySibling();
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The errno value of a failed creation.
    int Error() const { return error_; }
    int Fd() const { return fd_; }
    const QByteArray& Path() const { return path_; }

    // Renames the file over `target` while it is still locked, then closes
    // it: 0, or the errno value of the rename.
    int ReplaceTarget(const QByteArray& target);

private:
    int fd_ = -1;
    int error_ = 0;
    QByteArray path_;
};

// Files of this process that a normal close removes: the temporary files
// above and the part files of downloads still running. Thread-safe.
void NoteOwnTemporaryFile(const QByteArray& path);
void ForgetOwnTemporaryFile(const QByteArray& path);
// Called as the program ends with transfers still running: their files go.
void RemoveOwnTemporaryFiles();

// Removes, from `folder`, the temporary files Zendrel leaves behind when it
// is killed or crashes: the hidden ".<name>.tmp-", ".part-" and ".check-"
// siblings above and the part of a resumable download that has no note
// (it was being written). A file some running Zendrel holds locked is kept.
// Returns how many were removed.
int RemoveStaleTemporaryFiles(const QString& folder);

// Deletes a file; a file that is already gone counts as deleted.
bool RemoveFileIfExists(const QString& path, int* error = nullptr);

// Tests inject a failing disk here (for example ENOSPC): while set, every
// atomic write and every download to a file fails at its write step with
// this errno. 0 switches it off.
void SetWriteFaultForTesting(int err);
int InjectedWriteFault();

} // namespace platform
