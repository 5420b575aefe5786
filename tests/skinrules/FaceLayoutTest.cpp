#include "skinrules/FaceLayout.h"

#include "ids/ControlIds.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(FaceLayout, ControlsAtTheirPlaces)
{
    struct Case {
        int id;
        QRect rect;
    };
    const Case cases[] = {
        {ControlId::kSettingsButton, QRect(6, 14, 39, 36)},
        {ControlId::kHelpButton, QRect(45, 13, 39, 37)},
        {ControlId::kBugButton, QRect(86, 15, 37, 35)},
        {ControlId::kAccountButton, QRect(130, 12, 47, 37)},
        {ControlId::kSearchBox, QRect(251, 18, 101, 24)},
        {ControlId::kFavButton, QRect(319, 74, 36, 28)},
        {ControlId::kGetMoreTab, QRect(15, 76, 99, 26)},
        {ControlId::kInstalledTab, QRect(116, 76, 99, 26)},
        {ControlId::kFavoritesTab, QRect(216, 76, 99, 26)},
        {ControlId::kList, QRect(15, 102, 336, 184)},
        {ControlId::kInfoBox, QRect(15, 330, 336, 78)},
        {ControlId::kTickerArea, QRect(18, 410, 330, 21)},
        // OK and Cancel: (181, 260, 6, 6) and (186, 260, 6, 6) dialog units.
        {ControlId::kOkButton, QRect(271, 422, 9, 9)},
        {ControlId::kCancelButton, QRect(279, 422, 9, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        EXPECT_EQ(ControlRect(c.id), c.rect);
    }
}

TEST(FaceLayout, FiveActionButtonsShareOnePlace)
{
    for (const int id :
         {ControlId::kLaunchButton, ControlId::kInstallButton, ControlId::kFindMyQuibbitsButton,
          ControlId::kUpdateAllButton, ControlId::kStopButton}) {
        SCOPED_TRACE("control " + std::to_string(id));
        EXPECT_EQ(ControlRect(id), QRect(14, 287, 338, 48));
    }
}

TEST(FaceLayout, ControlsWithoutAPlace)
{
    for (const int id : std::initializer_list<int>{ControlId::kTabControl, ControlId::kSunkenFrame,
                                                   0, ControlId::kInfoBox + 1, -1}) {
        SCOPED_TRACE("control " + std::to_string(id));
        EXPECT_FALSE(ControlRect(id).isValid());
    }
}

TEST(FaceLayout, EveryPlacedControlOnceAndOnTheFace)
{
    const std::set<int> expected = {
        ControlId::kOkButton,        ControlId::kCancelButton,  ControlId::kSettingsButton,
        ControlId::kHelpButton,      ControlId::kBugButton,     ControlId::kAccountButton,
        ControlId::kSearchBox,       ControlId::kFavButton,     ControlId::kGetMoreTab,
        ControlId::kInstalledTab,    ControlId::kFavoritesTab,  ControlId::kList,
        ControlId::kLaunchButton,    ControlId::kInstallButton, ControlId::kFindMyQuibbitsButton,
        ControlId::kUpdateAllButton, ControlId::kStopButton,    ControlId::kInfoBox,
        ControlId::kTickerArea};
    std::set<int> seen;
    for (const ControlPlace& p : FaceLayout()) {
        SCOPED_TRACE("control " + std::to_string(p.controlId));
        EXPECT_TRUE(seen.insert(p.controlId).second) << "placed twice";
        EXPECT_TRUE(QRect(0, 0, 366, 438).contains(p.rect)) << "off the 366 x 438 face";
    }
    EXPECT_EQ(seen, expected);
}

TEST(DialogUnits, ConvertWithTheDialogFontAndTruncate)
{
    struct Case {
        int x;
        int y;
        QSize pixels;
    };
    const Case cases[] = {
        {0, 0, QSize(0, 0)},         {4, 8, QSize(6, 13)},        {1, 1, QSize(1, 1)},
        {3, 7, QSize(4, 11)},        {181, 260, QSize(271, 422)}, {6, 6, QSize(9, 9)},
        {242, 268, QSize(363, 435)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        EXPECT_EQ(DialogUnitsToPixels(c.x, c.y), c.pixels);
    }
    EXPECT_EQ(MainWindowTemplateSize(), QSize(363, 435));
}

} // namespace
