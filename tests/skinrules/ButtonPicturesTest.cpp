/*
 * Checks the caption rules that choose a button's four picture ids, the rule that builds tab
 * picture sets from the selected tab and a new-items flag, and the fixed table of skin buttons.
 * Captions are read only up to kCaptionReadLimit code units, so Beyond pushes a keyword past that
 * limit to prove it is ignored. Expected sets are written as normal, hover, pressed and disabled,
 * the order PrintTo shows.
 */
#include "skinrules/ButtonPictures.h"

#include "ids/ControlIds.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Defined outside the anonymous namespace, in PictureSet's own namespace, so gtest's
// argument-dependent lookup finds it when it prints a mismatch.
void PrintTo(const PictureSet& s, std::ostream* os)
{
    *os << '{' << s.normal << ", " << s.hover << ", " << s.pressed << ", " << s.disabled << '}';
}

namespace {

// Status sets such as running and downloading repeat one picture four times, so those buttons
// never change picture on hover or press.
constexpr PictureSet kLaunch{140, 150, 140, 140};
constexpr PictureSet kRunning{143, 143, 143, 143};
constexpr PictureSet kLaunching{167, 167, 167, 167};
constexpr PictureSet kInstall{141, 152, 141, 141};
constexpr PictureSet kUpdate{144, 151, 144, 144};
constexpr PictureSet kDownloading{145, 145, 145, 145};
constexpr PictureSet kInstalling{146, 146, 146, 146};
constexpr PictureSet kFavPlus{135, 154, 135, 135};
constexpr PictureSet kFavMinus{147, 155, 147, 147};

struct CaptionCase {
    QString caption;
    PictureSet expected;
};

// Applies one caption rule to every case, tagging each failure with its caption.
void CheckCaptions(PictureSet (*pick)(QStringView), const std::vector<CaptionCase>& cases)
{
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE("caption \"" + c.caption.toStdString() + "\"");
        EXPECT_EQ(pick(c.caption), c.expected);
    }
}

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// A caption whose first 99 code units are filler, followed by `tail`.
QString Beyond(const char* tail)
{
    return QString(kCaptionReadLimit, u'x') + S(tail);
}

// An empty caption stays empty, exactly 99 units are kept, and 101 units are cut to the first 99.
TEST(CaptionAsRead, KeepsAtMost99CodeUnits)
{
    EXPECT_EQ(CaptionAsRead(u"Launch"), u"Launch");
    EXPECT_EQ(CaptionAsRead(u""), u"");
    const QString exact(99, u'a');
    EXPECT_EQ(CaptionAsRead(exact), exact);
    const QString longer = exact + S("bc");
    EXPECT_EQ(CaptionAsRead(longer), exact);
}

// Only whole, case-sensitive "Running" or "Launching" change the set. Every other caption,
// including the empty one, gives the launch set, and Beyond("Running") reads as filler only.
TEST(LaunchPictures, WholeCaseSensitiveCaptions)
{
    CheckCaptions(LaunchPictures, {
                                      {S("Running"), kRunning},
                                      {S("Launching"), kLaunching},
                                      {S("Launch"), kLaunch},
                                      {S(""), kLaunch},
                                      {S("running"), kLaunch},
                                      {S("Running "), kLaunch},
                                      {S(" Launching"), kLaunch},
                                      {S("Launching..."), kLaunch},
                                      {Beyond("Running"), kLaunch},
                                  });
}

// "Update" must match whole, while "Downloading" and "Installing" match anywhere as case-sensitive
// substrings. When both appear, Downloading wins. With 89 filler units plus "Installing" the
// caption is exactly 99 units; with 90 it is cut to "Installin" and falls back to Install.
TEST(InstallPictures, UpdateExactlyThenDownloadingThenInstalling)
{
    CheckCaptions(InstallPictures, {
                                       {S("Update"), kUpdate},
                                       {S("Update "), kInstall},
                                       {S("update"), kInstall},
                                       {S("Install"), kInstall},
                                       {S(""), kInstall},
                                       {S("Downloading"), kDownloading},
                                       {S("Downloading 42%"), kDownloading},
                                       {S("..Downloading.."), kDownloading},
                                       {S("downloading 42%"), kInstall},
                                       {S("Installing"), kInstalling},
                                       {S("Installing..."), kInstalling},
                                       {S("installing"), kInstall},
                                       {S("Update Installing"), kInstalling},
                                       {S("Installing Downloading"), kDownloading},
                                       {Beyond("Installing"), kInstall},
                                       {Beyond("Downloading"), kInstall},
                                       // The word ends exactly at the 99th code unit.
                                       {QString(89, u'x') + S("Installing"), kInstalling},
                                       {QString(90, u'x') + S("Installing"), kInstall},
                                   });
}

TEST(FavPictures, PlusExactlyElseMinus)
{
    // Only exact "fav +" gives the plus set; anything else, the empty caption included, gives
    // minus.
    CheckCaptions(FavPictures, {
                                   {S("fav +"), kFavPlus},
                                   {S("fav -"), kFavMinus},
                                   {S("fav+"), kFavMinus},
                                   {S("Fav +"), kFavMinus},
                                   {S(""), kFavMinus},
                                   {Beyond("fav +"), kFavMinus},
                               });
}

// The expected normal picture of each of the three tabs; hover, pressed and disabled are fixed per
// tab.
struct TabCase {
    int tab;
    bool hasNew;
    int normal0;
    int normal1;
    int normal2;
};

TEST(TabPictures, SelectedTabHighlightedAndAsterisksOnUnselectedFirstTab)
{
    // The selected tab's normal picture is its hover picture (159, 160 or 161). The first tab
    // shows 170 only when it is unselected, hasNew is set and the selected tab is 1 or 2. Tabs -1
    // and 3 select nothing and give the plain 136, 137 and 138.
    const TabCase cases[] = {
        {0, false, 159, 137, 138},  {0, true, 159, 137, 138},  {1, false, 136, 160, 138},
        {1, true, 170, 160, 138},   {2, false, 136, 137, 161}, {2, true, 170, 137, 161},
        {-1, false, 136, 137, 138}, {-1, true, 136, 137, 138}, {3, true, 136, 137, 138},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(c.tab) + (c.hasNew ? " new" : " no new"));
        const std::array<PictureSet, 3> sets = TabPictures(c.tab, c.hasNew);
        EXPECT_EQ(sets[0], (PictureSet{c.normal0, 159, 136, 136}));
        EXPECT_EQ(sets[1], (PictureSet{c.normal1, 160, 137, 137}));
        EXPECT_EQ(sets[2], (PictureSet{c.normal2, 161, 138, 138}));
    }
}

TEST(SkinButtons, ThirteenInMemberOrderWithStartSetsAndTooltips)
{
    struct Expected {
        int id;
        const char* caption;
        int normal;
        int hover;
        const char* tooltip;
    };
    const Expected expected[] = {
        {ControlId::kSettingsButton, "settings", 134, 156, "Settings"},
        {ControlId::kFavButton, "fav +", 135, 154, nullptr},
        {ControlId::kGetMoreTab, "tab0", 136, 159, nullptr},
        {ControlId::kInstalledTab, "tab1", 137, 160, nullptr},
        {ControlId::kFavoritesTab, "tab2", 138, 161, nullptr},
        {ControlId::kLaunchButton, "Launch", 140, 150, nullptr},
        {ControlId::kInstallButton, "Install", 141, 152, nullptr},
        {ControlId::kFindMyQuibbitsButton, "Find my quibbits", 142, 153, nullptr},
        {ControlId::kHelpButton, "help", 148, 157, "Help"},
        {ControlId::kAccountButton, "Gift", 149, 158, "My account"},
        {ControlId::kUpdateAllButton, "Updte all", 163, 164, nullptr},
        {ControlId::kStopButton, "Stop", 165, 166, nullptr},
        {ControlId::kBugButton, "Bug", 168, 169, "Report a bug"},
    };
    // The table must list exactly these 13 buttons in this order; each start set uses its normal
    // picture for pressed and disabled too.
    const std::array<SkinButton, 13>& buttons = SkinButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const SkinButton& b = buttons[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("button " + std::to_string(i + 1));
        EXPECT_EQ(b.controlId, e.id);
        EXPECT_STREQ(b.templateCaption, e.caption);
        EXPECT_EQ(b.start, (PictureSet{e.normal, e.hover, e.normal, e.normal}));
        EXPECT_STREQ(b.tooltip, e.tooltip); // two null pointers compare equal
    }
}

TEST(SkinButtons, StartSetsAgreeWithTheCaptionRules)
{
    // A button refreshed with its template caption keeps its start pictures.
    const std::array<SkinButton, 13>& buttons = SkinButtons();
    // Indices 5, 6 and 1 are the launch, install and fav buttons in the order checked above.
    EXPECT_EQ(LaunchPictures(QString::fromLatin1(buttons[5].templateCaption)), buttons[5].start);
    EXPECT_EQ(InstallPictures(QString::fromLatin1(buttons[6].templateCaption)), buttons[6].start);
    EXPECT_EQ(FavPictures(QString::fromLatin1(buttons[1].templateCaption)), buttons[1].start);
}

} // namespace
