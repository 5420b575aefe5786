#pragma once

#include "app/InstallRun.h"
#include "app/ListRefresh.h"
#include "app/MainFace.h"
#include "app/QuibbitLists.h"
#include "app/QuibbitWatches.h"
#include "app/TrayIcon.h"
#include "app/UpdateAll.h"
#include "app/WindowServices.h"
#include "mainlist/MainListModel.h"
#include "platform/TimerTable.h"
#include "platform/WindowChannel.h"
#include "skin/CSkinDialog.h"

#include <QIcon>
#include <functional>
#include <memory>

class NewsTicker;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableView;

// The main window: the catalogue list under three tabs with a search box,
// the action buttons below it and the info box. It holds the controls and
// their wiring; each running state is a part of its own: the install run,
// update-all, the quibbit watches, the list refresh and the tray icon.
class CZendrelDlg : public CSkinDialog, public MainFace {
    Q_OBJECT

public:
    explicit CZendrelDlg(WindowServices services = {}, QWidget* parent = nullptr);
    ~CZendrelDlg() override;

    // Lays out the window and starts it up; runs once, before it is shown.
    bool OnInitDialog();

    // The face the parts use.
    void SetInfoText(const QString& text) override;
    const QString& InfoText() const override { return infoText_; }
    void ShowControl(int controlId, bool shown) override;
    void SetButtonCaption(int controlId, const QString& caption) override;
    void DisableControls() override;
    void EnableControls() override;
    void FocusList() override;
    int SelectedRow() const override;
    void SelectRow(int row) override;
    void OnListSelectionChanged() override;
    void OnInstall() override;
    void FillList() override;
    void ShowSearching() override;
    void ListShown() override;
    void RunMenu(QMenu& menu, const QPoint& globalPos,
                 const std::function<void(int command)>& run) override;

    // The commands, as the controls and menus give them.
    void OnTabButton(int tab);
    void OnHeaderClick(int column);
    void OnSearchChange();
    void OnSearchSetFocus();
    void ResetSearch();
    void OnFav();
    void FindMyQuibbits();
    void RescanInstalled() { listRefresh_.Rescan(); }
    void StartListDownload() { listRefresh_.Start(); }
    void OnCommand(int command);
    void OnSysCommand(int command);
    void OnLaunch();
    void OnOpenLocation();
    void OnUninstall();
    void OnListDoubleClick();
    void OnListRightClick(const QPoint& globalPos);
    void OnUpdateAll() { updateAll_.Start(); }
    void OnStop() { updateAll_.Stop(); }
    void OnSettings();
    void OnHelp();
    void OnAccount();
    void OnBugReport();
    void OnTrayNotify(int iconId, int mouseMessage) { tray_.OnNotify(iconId, mouseMessage); }
    void OnTimer(int id);
    void OnDestroy();
    // True when the key press is one the window swallows (Enter, Escape).
    bool PreTranslateMessage(const QKeyEvent* event) const;

    // What tests and the parts read.
    bool ListLoading() const { return listRefresh_.Loading(); }
    // What waits for the first paint (sound, update check, news) has started.
    bool FullyStarted() const { return fullyStarted_; }
    bool TrayIconShown() const { return tray_.Shown(); }
    bool UpdateAllRunning() const { return updateAll_.Running(); }
    const operations::RunWatchList& RunWatches() const { return watches_.RunWatches(); }
    // The tab the hidden tab control holds; -1 when none.
    int CurrentTab() const;
    bool Topmost() const;
    bool HasNewRelease() const { return lists_.hasNewRelease; }
    void SetHasNewRelease(bool hasNew) { lists_.hasNewRelease = hasNew; }
    // Changes the first Catalogue entry of this quibbit and shows its status
    // in the list. False when there is no such entry.
    bool ChangeEntry(const QString& game, const QString& site,
                     const std::function<void(CatalogueEntry&)>& change);
    const EntrySequence& Catalogue() const { return lists_.catalogue; }
    const EntrySequence& Favorites() const { return lists_.favorites; }
    MainListModel& ListModel() { return model_; }
    platform::TimerTable& Timers() { return *timers_; }
    // The news ticker; none when CTRL was held at start.
    NewsTicker* Ticker() const { return newsTicker_; }
    // The sound start-up played, empty when none.
    QUrl StartSound() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void FillServiceDefaults();
    void CreateControls();
    void ConnectControls();
    void ConnectCommandButtons();
    void SetTabOrder();
    void PlaceControls();
    void ApplyScreenScale();
    void SetUpList();
    void ShowListBackground(int picture);
    void SetTopmost(bool on);
    void OnTopmostOffTimer();
    void PlayStartSound();
    static bool CtrlHeld();
    void StartTicker(bool ctrlHeldAtStart);
    void StartSelfUpdate();
    void RemoveStaleSetup();
    void ShowAboutBox();
    void ShowMessageBox(const QString& text, const QString& caption);
    void PushSearchText(const QString& text);
    std::optional<int> FindSelectedEntry();
    // Starts the file on a worker; says so in the info box when no worker ran.
    void StartFileWorker(const platform::StartRequest& request, const char16_t* failedText,
                         const char16_t* prefix, std::function<void()> started);
    void ApplyVerdict(const CatalogueEntry& entry, const EntryVerdict& verdict);
    void SaveFavoritesFile();
    QWidget* Control(int controlId) const;

    WindowServices services_;
    QIcon appIcon_;
    QTableView* list_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QLabel* ticker_ = nullptr;
    QLabel* sunken_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QObject* sound_ = nullptr; // the start sound's player, from the sound module
    NewsTicker* newsTicker_ = nullptr;
    std::unique_ptr<platform::TimerTable> timers_;
    std::shared_ptr<platform::WindowChannel> channel_;
    MainListModel model_;
    QuibbitLists lists_;
    QString searchText_;
    QString infoText_;
    int currentTab_ = -1;
    std::uint32_t lastCrc_ = 0; // the selection check's cache of the last executable read
    bool destroyed_ = false;
    bool fullyStarted_ = false;

    InstallRun install_;
    UpdateAll updateAll_;
    QuibbitWatches watches_;
    ListRefresh listRefresh_;
    TrayIcon tray_;
};
