#pragma once

#include "catalogue/CatalogueEntry.h"
#include "ids/ControlIds.h"
#include "ids/TimerIds.h"
#include "mainlist/MainListModel.h"
#include "mainlist/Selection.h"
#include "operations/InstallTexts.h"
#include "operations/RunWatch.h"
#include "operations/WindowRequests.h"
#include "platform/FileStart.h"
#include "platform/Opener.h"
#include "platform/TimerTable.h"
#include "platform/WindowList.h"
#include "refresh/ListDownload.h"
#include "skin/CSkinDialog.h"

#include <QIcon>
#include <cstdint>
#include <functional>
#include <memory>

class NewsTicker;
class ProgramOptions;
class QSystemTrayIcon;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableView;

// The main window: the catalogue list under three tabs with a search box,
// the action buttons below it and the info box.
class CZendrelDlg : public CSkinDialog {
    Q_OBJECT

public:
    explicit CZendrelDlg(QWidget* parent = nullptr);
    ~CZendrelDlg() override;

    // Lays out the window and starts it up; runs once, before it is shown.
    bool OnInitDialog();

    void FillList();
    void ResetSearch();
    void OnListSelectionChanged();
    void OnHeaderClick(int column);
    void OnTabButton(int tab);
    void OnSearchChange();
    void OnSearchSetFocus();
    void OnFav();
    void OnSysCommand(int command);
    void OnTimer(int id);
    void OnDestroy();
    void OnInstall();
    void FindMyQuibbits();
    void RescanInstalled();
    void ScanInstalled(bool refill);
    void StartListDownload();
    void DisableControls();
    void EnableControls();
    void OnCommand(int command);
    void OnLaunch();
    void OnOpenLocation();
    void OnUninstall();
    void OnListDoubleClick();
    void OnListRightClick(const QPoint& globalPos);
    void OnUpdateAll();
    void OnStop();
    void OnSettings();
    void OnHelp();
    void OnAccount();
    // The tray icon's mouse messages, by icon id.
    void OnTrayNotify(int iconId, int mouseMessage);
    bool TrayIconShown() const;
    void OnBugReport();

    void SetInfoText(const QString& text);
    // The info box's text as it was set, line ends included.
    const QString& InfoText() const { return infoText_; }
    bool ListLoading() const { return listLoading_; }
    // Test seam: the folder "Find my quibbits" asks for; empty: cancelled.
    void SetFolderPicker(std::function<QString()> picker) { folderPicker_ = std::move(picker); }
    // Test seam: how the downloaded installer is started.
    using Starter = std::function<platform::StartResult(const platform::StartRequest&)>;
    void SetInstallerStarter(Starter starter) { installerStarter_ = std::move(starter); }
    // Test seams: how quibbits and uninstallers are started, folders and web
    // pages opened, message boxes shown and the list's menu offered.
    void SetQuibbitStarter(Starter starter) { quibbitStarter_ = std::move(starter); }
    using Opener = std::function<int(const QString&)>;
    void SetOpener(Opener opener) { opener_ = std::move(opener); }
    using MessageBoxHandler = std::function<void(const QString& text, const QString& caption)>;
    void SetMessageBoxHandler(MessageBoxHandler handler) { messageBox_ = std::move(handler); }
    // Shows the menu until it closes; the item chosen (by mouse, key or the
    // accessibility bus) triggers its action while it shows.
    using PopupHandler = std::function<void(QMenu& menu, const QPoint& globalPos)>;
    void SetPopupHandler(PopupHandler handler) { popup_ = std::move(handler); }
    // Test seams: how the settings dialog runs (returns its result) and what
    // it asks the user for; how the process ends after "Exit".
    using SettingsRunner = std::function<int(ProgramOptions& dialog)>;
    void SetSettingsRunner(SettingsRunner runner) { settingsRunner_ = std::move(runner); }
    struct SettingsPickers {
        std::function<QString(QWidget*)> soundFile;
        std::function<QString(QWidget*)> folder;
    };
    void SetSettingsPickers(SettingsPickers pickers) { settingsPickers_ = std::move(pickers); }
    void SetProcessExit(std::function<void(int code)> exit) { processExit_ = std::move(exit); }
    const operations::RunWatchList& RunWatches() const { return runWatchList_; }
    bool UpdateAllRunning() const { return updateAllRunning_; }
    // True when the key press is one the window swallows (Enter, Escape).
    bool PreTranslateMessage(const QKeyEvent* event) const;

    // The tab the hidden tab control holds; -1 when none.
    int CurrentTab() const;
    bool Topmost() const;
    bool HasNewRelease() const { return hasNewRelease_; }
    void SetHasNewRelease(bool hasNew) { hasNewRelease_ = hasNew; }

    // Changes the first Catalogue entry of this quibbit and shows its status
    // in the list. False when there is no such entry.
    bool ChangeEntry(const QString& game, const QString& site,
                     const std::function<void(CatalogueEntry&)>& change);

    const EntrySequence& Catalogue() const { return catalogue_; }
    const EntrySequence& Favorites() const { return favorites_; }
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
    void CreateControls();
    void ConnectControls();
    void SetTabOrder();
    void PlaceControls();
    void ApplyScreenScale();
    void SetUpList();
    void SetTopmost(bool on);
    void PlayStartSound();
    void StartTicker();
    void ConnectCommandButtons();
    void SetUpTrayIcon();
    void OnTrayHideTimer();
    void RestoreFromTray();
    void ShowTrayMenu();
    void ExitFromTray();
    void OnListDownloadDone(refresh::ListResult result);
    // A scan found a newer release: flag it and keep its date for the tab.
    void ApplyNewestRelease(const refresh::NewestRelease& newest);
    void RemoveStaleSetup();
    // Hands the updater this window, the program's name, version and addresses
    // and starts its check on a thread of its own.
    void StartSelfUpdate();
    void AnimateInstallCaption(operations::CaptionAnimation& animation);
    void OnInstallTimeout();
    void OnInstallFailed();
    void OnRefreshTimer();
    std::optional<int> FindSelectedEntry();
    // Starts the file on a worker; says so in the info box when no worker ran.
    void StartFileWorker(const platform::StartRequest& request, const char16_t* failedText,
                         const char16_t* prefix, std::function<void()> started);
    void OnRunWatchTimer();
    void OnUninstallWatchTimer();
    void OnUpdateAllTimer();
    void EndUpdateAll();
    void StopUpdateAllAfterTimeout();
    void ShowMessageBox(const QString& text, const QString& caption);
    // Offers the menu and runs the command (its action's data) of the item
    // chosen, however it was chosen.
    void RunMenu(QMenu& menu, const QPoint& globalPos, const std::function<void(int)>& run);
    static void ShowPopup(QMenu& menu, const QPoint& globalPos);
    void ShowSearching();
    bool RefuseUnsafeEntry(const CatalogueEntry& entry);
    void PushSearchText(const QString& text);
    void ShowAboutBox();
    void SaveFavoritesFile();
    void ApplyVerdict(const CatalogueEntry& entry, const EntryVerdict& verdict);
    void EndRunningInstall();
    void ShowListBackground(int picture);
    int SelectedRow() const;
    QWidget* Control(int controlId) const;
    void ShowControl(int controlId, bool shown);

    QIcon appIcon_;
    QTableView* list_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QLabel* ticker_ = nullptr;
    QLabel* sunken_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // The start sound's player, from the sound module.
    QObject* sound_ = nullptr;
    NewsTicker* newsTicker_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    bool trayFallbackSaid_ = false; // told once that no tray can take the window
    std::unique_ptr<platform::TimerTable> timers_;
    MainListModel model_;

    QString searchText_;
    EntrySequence catalogue_;
    EntrySequence favorites_;
    int currentTab_ = -1;
    bool hasNewRelease_ = false;
    bool listLoading_ = false;
    bool updateAllRunning_ = false;
    InstallWatch installWatch_;
    std::uint32_t lastCrc_ = 0;
    bool destroyed_ = false;
    bool favoritesKnown_ = false;   // read from the file, or no file, or changed here
    bool favoritesUnsaved_ = false; // the last write failed
    QString infoText_;
    std::shared_ptr<operations::WindowRequests> requests_;
    QByteArray rawList_;        // the list file as last read: rescans parse it again
    bool refreshAgain_ = false; // a refresh was asked for while one ran
    operations::CaptionAnimation downloadAnimation_{QStringLiteral("Downloading")};
    operations::CaptionAnimation installAnimation_{QStringLiteral("Installing")};
    std::function<QString()> folderPicker_;
    Starter installerStarter_ = platform::StartDetached;
    Starter quibbitStarter_ = platform::StartDetached;
    Opener opener_ = [](const QString& target) { return platform::XdgOpener().Open(target); };
    MessageBoxHandler messageBox_ = [this](const QString& text, const QString& caption) {
        ShowMessageBox(text, caption);
    };
    PopupHandler popup_ = &CZendrelDlg::ShowPopup;
    SettingsRunner settingsRunner_;
    SettingsPickers settingsPickers_;
    std::function<void(int)> processExit_;
    operations::RunWatchList runWatchList_;
    // The watch looks twice a second: one connection to the X server serves all.
    platform::WindowLister windowLister_;
    // The uninstall being watched: its quibbit and its uninstaller.
    struct UninstallWatch {
        QString gameName;
        QString site;
        QString uninstallerPath;
    } uninstall_;
    int updateAllDone_ = 0;
    int updateAllTotal_ = 0;
    QString updateAllQuibbit_; // "game - site" of the step's install
};
