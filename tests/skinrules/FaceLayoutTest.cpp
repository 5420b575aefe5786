#include "skinrules/FaceLayout.h"

#include "ids/ControlIds.h"
#include "skinrules/ButtonPictures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The five action buttons: the window shows at most one of them at a time.
constexpr int kActionButtons[] = {ControlId::kLaunchButton, ControlId::kInstallButton,
                                  ControlId::kFindMyQuibbitsButton, ControlId::kUpdateAllButton,
                                  ControlId::kStopButton};

bool IsActionButton(int id)
{
    return std::find(std::begin(kActionButtons), std::end(kActionButtons), id) !=
           std::end(kActionButtons);
}

std::string Name(int id)
{
    return "control " + std::to_string(id);
}

TEST(FaceLayout, EveryControlPlacedOnceInsideTheWindow)
{
    const QRect window(QPoint(0, 0), MainWindowTemplateSize());
    std::map<int, int> times;
    for (const ControlPlace& p : FaceLayout()) {
        SCOPED_TRACE(Name(p.controlId));
        ++times[p.controlId];
        EXPECT_TRUE(p.rect.isValid());
        EXPECT_TRUE(window.contains(p.rect))
            << "outside the window's " << window.width() << " x " << window.height() << " pixels";
        EXPECT_EQ(ControlRect(p.controlId), p.rect);
    }
    // Each control of the main window but the hidden tab control and the
    // unused frame has a place, and only one.
    for (const int id :
         {ControlId::kOkButton, ControlId::kCancelButton, ControlId::kList, ControlId::kSearchBox,
          ControlId::kFavButton, ControlId::kSettingsButton, ControlId::kHelpButton,
          ControlId::kGetMoreTab, ControlId::kInstalledTab, ControlId::kFavoritesTab,
          ControlId::kTickerArea, ControlId::kAccountButton, ControlId::kBugButton,
          ControlId::kInfoBox, ControlId::kLaunchButton, ControlId::kInstallButton,
          ControlId::kFindMyQuibbitsButton, ControlId::kUpdateAllButton, ControlId::kStopButton}) {
        SCOPED_TRACE(Name(id));
        EXPECT_EQ(times[id], 1);
    }
}

TEST(FaceLayout, TheFiveActionButtonsShareOnePlace)
{
    const QRect place = ControlRect(ControlId::kInstallButton);
    ASSERT_TRUE(place.isValid());
    for (const int id : kActionButtons) {
        SCOPED_TRACE(Name(id));
        EXPECT_EQ(ControlRect(id), place);
    }
}

TEST(FaceLayout, ShownControlsDoNotOverlap)
{
    // The hidden OK and Cancel buttons keep the template's tiny places; the
    // action buttons take turns at theirs.
    std::vector<ControlPlace> shown;
    for (const ControlPlace& p : FaceLayout())
        if (p.controlId != ControlId::kOkButton && p.controlId != ControlId::kCancelButton &&
            !IsActionButton(p.controlId))
            shown.push_back(p);
    ASSERT_FALSE(shown.empty());
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].rect.intersects(shown[j].rect))
                << Name(shown[i].controlId) << " overlaps " << Name(shown[j].controlId);
}

TEST(FaceLayout, EveryPictureButtonHasAPlace)
{
    for (const SkinButton& button : SkinButtons()) {
        SCOPED_TRACE(Name(button.controlId));
        EXPECT_TRUE(ControlRect(button.controlId).isValid());
    }
}

TEST(FaceLayout, ControlsWithoutAPlace)
{
    // The hidden tab control and the unused frame, a settings dialog control,
    // and numbers that name no control.
    const int ids[] = {
        ControlId::kTabControl, ControlId::kSunkenFrame, ControlId::kInstallDirEdit, 0, 1042, -1};
    for (const int id : ids) {
        SCOPED_TRACE(Name(id));
        EXPECT_FALSE(ControlRect(id).isValid());
    }
}

TEST(DialogUnits, ConvertWithTheDialogFontAndTruncate)
{
    // Four units across are one 6-pixel character, eight down one 13-pixel line.
    EXPECT_EQ(DialogUnitsToPixels(4, 8), QSize(6, 13));
    EXPECT_EQ(DialogUnitsToPixels(3, 7), QSize(4, 11)); // 4.5 and 11.375, truncated
    EXPECT_EQ(DialogUnitsRect(181, 260, 6, 6), QRect(271, 422, 9, 9));
    EXPECT_EQ(MainWindowTemplateSize(), QSize(363, 435));
}

} // namespace
