#pragma once

#include <QString>
#include <QStringView>
#include <array>

// Picture ids of the skin: the artwork in resources/skin/ is named by them.
inline constexpr int kBackgroundPicture = 133;
inline constexpr int kListLoadingPicture = 139;
inline constexpr int kListReadyPicture = 131;
inline constexpr int kAppIcon = 128;

// The four pictures of one picture button.
struct PictureSet {
    int normal = 0;
    int hover = 0;
    int pressed = 0;
    int disabled = 0;
    friend bool operator==(const PictureSet&, const PictureSet&) = default;
};

// A button reads its caption back into a 100-character buffer: the tests on
// a caption see at most its first 99 code units.
inline constexpr qsizetype kCaptionReadLimit = 99;
QStringView CaptionAsRead(QStringView caption);

// Which pictures a caption selects (whole, case-sensitive tests on the
// caption as read back).
// kLaunchButton: "Running", "Launching", else Launch.
PictureSet LaunchPictures(QStringView caption);
// kInstallButton: "Update", *Downloading*, *Installing*, else Install.
PictureSet InstallPictures(QStringView caption);
// kFavButton: "fav +", else "fav -".
PictureSet FavPictures(QStringView caption);

// The pictures of the three tab buttons (kGetMoreTab, kInstalledTab,
// kFavoritesTab) for the current tab and the new-release flag; a tab outside
// 0 to 2 shows all three plain.
std::array<PictureSet, 3> TabPictures(int tab, bool hasNew);

// The thirteen picture buttons of the window face in their fixed order.
struct SkinButton {
    int controlId;
    const char* templateCaption; // the caption the button starts with
    PictureSet start;            // pressed and disabled are the normal picture
    const char* tooltip;         // nullptr: no tooltip
    const char* shownName;       // what the picture shows; nullptr: the caption
};
const std::array<SkinButton, 13>& SkinButtons();

// The name a screen reader gives the button: what its picture shows a user,
// never a caption that only carries state.
QString ShownName(const SkinButton& button, QStringView caption);
