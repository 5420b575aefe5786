#pragma once

// The ids of Zendrel's windows, controls and menu commands. A control's id
// is also its objectName, so tests and the accessibility tree find it by the
// same number the window's layout and skin tables use. Each set is a
// namespace of plain ints: written ControlId::kList, never bare.
namespace ControlId {
enum : int {
    // Buttons every dialog has; the main window keeps them hidden.
    kOkButton = 1,
    kCancelButton = 2,

    // Windows and menus.
    kAboutBox = 100,
    kMainWindow = 102,
    kSettingsDialog = 130,
    kTrayMenu = 132,
    kListMenu = 171,

    // The main window.
    kLaunchButton = 1007,
    kInstallButton = 1009,
    kList = 1013,
    kTabControl = 1014, // hidden: holds the current tab
    kSearchBox = 1015,
    kFavButton = 1016,
    kSettingsButton = 1017,
    kHelpButton = 1025,
    kSunkenFrame = 1028, // hidden and unused
    kFindMyQuibbitsButton = 1031,
    kGetMoreTab = 1032,
    kInstalledTab = 1033,
    kFavoritesTab = 1034,
    kTickerArea = 1035,
    kAccountButton = 1036,
    kUpdateAllButton = 1038,
    kStopButton = 1039,
    kBugButton = 1040,
    kInfoBox = 1041,

    // The settings dialog.
    kSoundFileEdit = 1018,
    kSoundChangeButton = 1009, // the settings dialog's own, not the Install button
    kInstallDirEdit = 1019,
    kInstallDirChangeButton = 1020,
    kPlaySoundCheck = 1021,
    kAlwaysOnTopCheck = 1022,
    kMinimizeToTrayCheck = 1023,
    kDefaultsButton = 1027,
    kPreviousDirEdit = 1029,
    kFindPreviousButton = 1030,
    kSiteLinkPlace = 1037,

    // The updater's windows.
    kUpdaterQuestionText = 1000,
    kUpdaterProgressBar = 1005,
    kUpdaterDownloadText = 1006,
};
} // namespace ControlId

// Commands of the main window's menus, carried by their items.
namespace CommandId {
enum : int {
    kAboutCommand = 16, // the window face's menu
    kTrayOpenCommand = 32771,
    kTrayExitCommand = 32772,
    kUninstallCommand = 32773,
    kOpenLocationCommand = 32774,
    kLaunchCommand = 32775,
    kMinimizeCommand = 0xF020, // the window was minimised
};
} // namespace CommandId

// The tray icon and the mouse messages it reports.
namespace TrayMessage {
enum : int {
    kTrayIconId = 1,
    kTrayContextMenu = 123,
    kTrayDoubleClick = 515,
    kTrayRightButtonDown = 516,
};
} // namespace TrayMessage
