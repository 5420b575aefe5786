/*
 * Lists the pixel rectangle of each placed control of the main window face, and ControlRect looks
 * one up by id. Most places are fixed pixel rectangles. The two hidden buttons are converted from
 * dialog units through DialogUnitsRect and DialogUnitsToPixels, which also give the window's
 * template size.
 */
#include "skinrules/FaceLayout.h"

#include "ids/ControlIds.h"

#include <algorithm>

namespace {

// One place for the five action buttons: at most one of them is shown.
const QRect kActionPlace(14, 287, 338, 48);

} // namespace

const std::vector<ControlPlace>& FaceLayout()
{
    // A function-local static, built once; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<ControlPlace> places = {
        // The hidden OK and Cancel buttons stay where the template puts them.
        {ControlId::kOkButton, DialogUnitsRect(181, 260, 6, 6)},
        {ControlId::kCancelButton, DialogUnitsRect(186, 260, 6, 6)},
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
        {ControlId::kLaunchButton, kActionPlace},
        {ControlId::kInstallButton, kActionPlace},
        {ControlId::kFindMyQuibbitsButton, kActionPlace},
        {ControlId::kUpdateAllButton, kActionPlace},
        {ControlId::kStopButton, kActionPlace},
        {ControlId::kInfoBox, QRect(15, 330, 336, 78)},
        {ControlId::kTickerArea, QRect(18, 410, 330, 21)},
    };
    return places;
}

QRect ControlRect(int controlId)
{
    const std::vector<ControlPlace>& places = FaceLayout();
    // Linear search over the nineteen entries, in which the first match wins.
    const auto found =
        std::find_if(places.begin(), places.end(),
                     [controlId](const ControlPlace& p) { return p.controlId == controlId; });
    return found == places.end() ? QRect() : found->rect;
}

QRect DialogUnitsRect(int x, int y, int cx, int cy)
{
    // Origin and size are converted separately, so each truncates on its own: (181, 260, 6, 6)
    // gives origin 271, 422 and size 9 by 9.
    const QSize origin = DialogUnitsToPixels(x, y);
    return QRect(QPoint(origin.width(), origin.height()), DialogUnitsToPixels(cx, cy));
}

QSize DialogUnitsToPixels(int x, int y)
{
    // Multiplies before dividing, so only the final result truncates: 5 units across gives 30 / 4
    // = 7 pixels.
    return QSize(x * 6 / 4, y * 13 / 8);
}

QSize MainWindowTemplateSize()
{
    // 242 by 268 units give 363 by 435 pixels.
    return DialogUnitsToPixels(242, 268);
}
