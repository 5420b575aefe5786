#pragma once

#include "catalogue/EntrySequence.h"
#include "operations/DownloadStatus.h"
#include "refresh/InstalledScan.h"
#include "refresh/StatusNotes.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace refresh {

// How often the window refreshes the list.
inline constexpr int kRefreshPeriodMs = 4 * 60 * 60 * 1000;

// One refresh as the window hands it to the worker: where the list comes
// from and goes, and what the window holds now (kept where a file cannot
// be read).
struct ListJob {
    QString listUrl;
    QString listFile;
    QString favoritesFile;
    QByteArray rawList; // the bytes of the last list read
    EntrySequence favorites;
    bool keepFavorites = false; // the window holds changes the file lacks
    SearchBases searchBases;
    NewestRelease newest;
};

// What the worker built, for the window to swap in.
struct ListResult {
    QByteArray rawList;
    EntrySequence catalogue; // scanned
    EntrySequence favorites;
    bool favoritesRead = false;
    NewestRelease newest;
    QString message; // empty after a successful download
};

operations::TransferControl& ListTransferControl();

struct ListServices {
    std::function<bool()> encryptedPagesNotSaved = [] { return false; };
    const platform::Clock* clock = &platform::DefaultClock();
    // The list download's own: Stop ends update-all's download, and its
    // request must not abort the next refresh, nor its prefix show here.
    operations::TransferControl* control = &ListTransferControl();
};

// The messages of a failed list download.
namespace listtext {
inline constexpr char16_t kBrowserSetting[] =
    u"Failed to load updated list! - Blocked by Internet Explorer setting\r\n\r\n"
    u"Internet Explorer>Tools>Internet Options>Advanced>(scroll to Security section)>"
    u"Do not save encrypted pages to disk\r\n";
inline constexpr char16_t kFirewall[] =
    u"Failed to load updated list! - blocked by antivirus or firewall\r\n\r\nUsing default list";
inline constexpr char16_t kStopped[] =
    u"Failed to load updated list! - transfer stopped\r\n\r\nUsing default list";
inline constexpr char16_t kOutOfMemory[] =
    u"Failed to load updated list! - out of memory\r\n\r\nUsing default list";
inline constexpr char16_t kFailed[] = u"Failed to load updated list! \r\n\r\nUsing default list";
inline constexpr char16_t kTooLarge[] =
    u"Failed to load updated list! - the server sent more than a list can be (over 64 MiB), "
    u"so the download was stopped\r\n\r\nUsing default list";
inline constexpr char16_t kDiskFull[] =
    u"Failed to load updated list! - not enough free disk space for it in Zendrel's folder"
    u"\r\n\r\nUsing default list";
inline constexpr char16_t kNotAList[] =
    u"Failed to load updated list! - the server sent no quibbit list\r\n\r\nUsing default list";
inline constexpr char16_t kThreadFailed[] = u"Failed to create list download thread";
inline constexpr char16_t kSearching[] = u"Searching for quibbits... please wait....";
} // namespace listtext

// Downloads the list over the local one, reads both lists back and scans
// the installed quibbits. `progress` receives the download's info texts.
// A download that is not a list (a page or data by its Content-Type or its
// first bytes, or lines that are not list lines) or that is longer than a
// list file may be leaves the local file as it was.
ListResult ListDownloadThread(const ListJob& job,
                              const operations::DownloadStatus::TextSink& progress,
                              const ListServices& services = ListServices());

} // namespace refresh
