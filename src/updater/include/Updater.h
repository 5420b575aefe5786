/* The self-updater: checks at start whether a different version of the
 * program is offered, asks the user, and downloads and starts its setup.
 * Also two helpers for line-numbered text files in the program folder.
 * All texts are narrow (local 8-bit encoding). */
#ifndef ZENDREL_UPDATER_H
#define ZENDREL_UPDATER_H

#include <stdbool.h>

#if defined(__GNUC__)
#define UPDATER_EXPORT __attribute__((visibility("default")))
#else
#define UPDATER_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Stores copies of the settings every later call uses; a second call replaces
 * them. ownerWindow is the caller's QWidget (or NULL): it owns the question
 * and message boxes and is asked to close after a setup was started.
 * statusControlId names the owner's child (by objectName) that shows progress
 * texts; 0: none. updatesPageUrl is kept but not used. Always true. */
UPDATER_EXPORT bool initUpdater(void* ownerWindow, const char* appName, const char* version,
                                const char* versionFileUrl, const char* mainSetupUrl,
                                const char* updatesPageUrl, int statusControlId);

/* wait false: runs the check on a thread of its own and returns 0 at once.
 * wait true: runs it in the calling thread and returns 1 (up to date), 0 (a
 * different version: declined, or its setup started) or -1 (the version file
 * could not be downloaded, or another check is running). A failed setup
 * download ends the process with exit code 1, Cancel with exit code 0. */
UPDATER_EXPORT int checkUpdate(bool wait);

/* 1: the version file's first line equals the version, or is empty or
 * unreadable; 0: it differs; -1: the download failed. */
UPDATER_EXPORT int isUptodate(void);

/* Whether line lineNumber (from 1) of fileName in the program folder contains
 * text. */
UPDATER_EXPORT bool readFromLine(const char* fileName, int lineNumber, const char* text);

/* Replaces line lineNumber (from 1) of fileName in the program folder by text,
 * creating the file and missing lines; 1 on success, 0 on failure. Line
 * numbers above 1000000 are refused. */
UPDATER_EXPORT int writeAtLine(const char* fileName, const char* text, int lineNumber);

#ifdef __cplusplus
}
#endif

#endif
