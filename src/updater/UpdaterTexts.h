/*
 * Builds and holds the English texts the updater shows. Four builders put the program's name into
 * the status and question messages, and fixed strings cover the error box's title, the failures
 * and the download window.
 */
#pragma once

#include <QByteArray>

// The texts the updater shows, letter for letter. N is the program's name.
namespace updater::text {

inline QByteArray Searching(const QByteArray& n)
{
    // The name is inserted byte for byte; the status control decodes the whole text as local
    // 8-bit.
    return "Searching for the new version of " + n + "...";
}
inline QByteArray Found(const QByteArray& n)
{
    return "A new version of " + n + " was found. Do you want to download it now?";
}
inline QByteArray Downloading(const QByteArray& n)
{
    return "Downloading " + n + ", please wait...";
}
inline QByteArray UpToDate(const QByteArray& n)
{
    return "Your version of " + n + " is up to date!";
}
// Shown as status when the version check returned -1, that is, when it was neither up to date nor
// different.
inline constexpr char kConnectError[] = "Error connecting to server!";
inline constexpr char kErrorTitle[] = "Error while updating";
inline constexpr char kCheckFailed[] =
    "Checking for a new version failed. Check your internet connection or firewall settings.";
inline constexpr char kDownloadFailed[] =
    "Downloading the new version failed. Check your internet connection or firewall settings.";
// The 8 KiB stated here is kMaxVersionFileBytes, the limit the version download is given.
inline constexpr char kVersionFileTooLarge[] =
    "Checking for a new version failed: the server sent more than a version file can be "
    "(over 8 KiB), so the download was stopped.";
inline constexpr char kSetupTooLarge[] =
    "Downloading the new version failed: the server sent more than a setup can be (over 4 GiB), "
    "so the download was stopped.";
inline constexpr char kSetupDiskFull[] =
    "Downloading the new version failed: there is not enough free disk space for it in "
    "Zendrel's folder.";
// Shown after a setup whose SHA-256 differs from the version file's line has been deleted.
inline constexpr char kSetupChecksumMismatch[] =
    "The downloaded update does not match the checksum the server gave for it, so it was not "
    "started.";
inline constexpr char kQuestionTitle[] = "Quibbit Updater";
// The download window's fixed label; unlike the status texts, it carries no name.
inline constexpr char kDownloadWindowText[] = "Downloading update, please wait...";

} // namespace updater::text
