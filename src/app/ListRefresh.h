#pragma once

#include "app/QuibbitLists.h"
#include "mainlist/MainListModel.h"
#include "platform/TimerTable.h"
#include "platform/WindowChannel.h"
#include "refresh/ListDownload.h"

#include <QByteArray>
#include <memory>

class MainFace;

// The catalogue as the window shows it: downloaded on a worker at start and
// every four hours, and scanned again for installed quibbits when asked.
class ListRefresh {
public:
    ListRefresh(MainFace& face, platform::TimerTable& timers, QuibbitLists& lists,
                MainListModel& model, std::shared_ptr<platform::WindowChannel> channel);

    // Downloads the list on a worker; one asked for while one runs follows it.
    void Start();
    // The refresh timer: the refresh that is due.
    void OnTimer();
    // Refreshes after `ms` (or its ZENDREL_PERIODS override).
    void RefreshIn(int ms);
    // Reads the stored list again and looks for the installed quibbits.
    void Rescan();
    // Looks for the installed quibbits in the list as last read.
    void ScanInstalled(bool refill);
    bool Loading() const { return loading_; }

private:
    void OnDone(refresh::ListResult result);
    // A scan found a newer release: flag it and keep its date for the tab.
    void ApplyNewestRelease(const refresh::NewestRelease& newest);

    MainFace& face_;
    platform::TimerTable& timers_;
    QuibbitLists& lists_;
    MainListModel& model_;
    std::shared_ptr<platform::WindowChannel> channel_;
    bool loading_ = false;
    bool again_ = false; // a refresh was asked for while one ran
    QByteArray rawList_; // the list file as last read: rescans parse it again
};
