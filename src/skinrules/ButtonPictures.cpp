/*
 * Maps each skin button and its current caption to picture ids. A caption is first cut to what a
 * button reads back, then compared with fixed strings to pick a set of four pictures. SkinButtons
 * holds the thirteen buttons with their start sets, tooltips and shown names. TabPictures works
 * out the three tab sets from the selected tab, and ShownName gives a screen-reader name that
 * depends on the caption only for the favourites button.
 */
#include "skinrules/ButtonPictures.h"

#include "ids/ControlIds.h"

#include <algorithm>

namespace {

// Hover gets its own picture, while pressed and disabled reuse the normal one.
constexpr PictureSet Plain(int normal, int hover)
{
    return {normal, hover, normal, normal};
}

// One picture for every state, used for the Running, Launching, Downloading and Installing
// captions.
constexpr PictureSet Fixed(int picture)
{
    return {picture, picture, picture, picture};
}

} // namespace

QStringView CaptionAsRead(QStringView caption)
{
    // std::min keeps first() within the view: a caption of 150 units gives a view of its first 99,
    // and one of 10 units stays whole.
    return caption.first(std::min(caption.size(), kCaptionReadLimit));
}

PictureSet LaunchPictures(QStringView caption)
{
    const QStringView read = CaptionAsRead(caption);
    // These are whole-view comparisons, so "Running now" matches neither test and falls through to
    // the Launch pictures.
    if (read == u"Running")
        return Fixed(143);
    if (read == u"Launching")
        return Fixed(167);
    return Plain(140, 150);
}

PictureSet InstallPictures(QStringView caption)
{
    const QStringView read = CaptionAsRead(caption);
    if (read == u"Update")
        return Plain(144, 151);
    // "Update" is tested first and whole, so it never reaches the substring tests. A caption like
    // "Downloading 40%" contains "Downloading" and selects picture 145.
    if (read.contains(u"Downloading"))
        return Fixed(145);
    if (read.contains(u"Installing"))
        return Fixed(146);
    return Plain(141, 152);
}

PictureSet FavPictures(QStringView caption)
{
    if (CaptionAsRead(caption) == u"fav +")
        return Plain(135, 154);
    return Plain(147, 155);
}

std::array<PictureSet, 3> TabPictures(int tab, bool hasNew)
{
    std::array<PictureSet, 3> sets = {PictureSet{136, 159, 136, 136},
                                      PictureSet{137, 160, 137, 137},
                                      PictureSet{138, 161, 138, 138}};
    // An out-of-range tab returns the plain sets unchanged, with no asterisks even when hasNew is
    // set.
    if (tab < 0 || tab > 2)
        return sets;
    // The selected tab shows its highlighted picture; an unselected first
    // tab shows the asterisks while new releases wait.
    sets[static_cast<size_t>(tab)].normal = sets[static_cast<size_t>(tab)].hover;
    // For tab 1 with hasNew, sets[0].normal becomes 170 and sets[1].normal becomes 160. On tab 0
    // the highlight 159 wins and hasNew is ignored.
    if (tab != 0 && hasNew)
        sets[0].normal = 170;
    return sets;
}

const std::array<SkinButton, 13>& SkinButtons()
{
    // Built once on the first call. The fav button starts as "fav +" with Plain(135, 154), which
    // is the same set FavPictures returns for that caption.
    static const std::array<SkinButton, 13> buttons = {{
        {ControlId::kSettingsButton, "settings", Plain(134, 156), "Settings", "Settings"},
        {ControlId::kFavButton, "fav +", Plain(135, 154), nullptr, nullptr},
        {ControlId::kGetMoreTab, "tab0", Plain(136, 159), nullptr, "Get more"},
        {ControlId::kInstalledTab, "tab1", Plain(137, 160), nullptr, "Installed"},
        {ControlId::kFavoritesTab, "tab2", Plain(138, 161), nullptr, "Favorites"},
        {ControlId::kLaunchButton, "Launch", Plain(140, 150), nullptr, nullptr},
        {ControlId::kInstallButton, "Install", Plain(141, 152), nullptr, nullptr},
        {ControlId::kFindMyQuibbitsButton, "Find my quibbits", Plain(142, 153), nullptr, nullptr},
        {ControlId::kHelpButton, "help", Plain(148, 157), "Help", "Help"},
        {ControlId::kAccountButton, "Gift", Plain(149, 158), "My account", "My account"},
        {ControlId::kUpdateAllButton, "Updte all", Plain(163, 164), nullptr, "Update all"},
        {ControlId::kStopButton, "Stop", Plain(165, 166), nullptr, nullptr},
        {ControlId::kBugButton, "Bug", Plain(168, 169), "Report a bug", "Report a bug"},
    }};
    return buttons;
}

QString ShownName(const SkinButton& button, QStringView caption)
{
    // The heart's picture follows the caption: a plus adds, a minus removes.
    if (button.controlId == ControlId::kFavButton)
        return CaptionAsRead(caption) == u"fav +" ? QStringLiteral("Add to Favorites")
                                                  : QStringLiteral("Remove from Favorites");
    // Other buttons use their fixed Latin-1 name when one is given, else the current caption.
    return button.shownName ? QString::fromLatin1(button.shownName) : caption.toString();
}
