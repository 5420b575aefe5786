#include "skinrules/FaceLayout.h"

#include <algorithm>

namespace {

// One place for the five action buttons: at most one of them is shown.
const QRect kActionPlace(14, 287, 338, 48);

} // namespace

const std::vector<ControlPlace>& FaceLayout()
{
    static const std::vector<ControlPlace> places = {
        // The hidden OK and Cancel buttons stay where the template puts them.
        {1, DialogUnitsRect(181, 260, 6, 6)},
        {2, DialogUnitsRect(186, 260, 6, 6)},
        {1017, QRect(6, 14, 39, 36)},
        {1025, QRect(45, 13, 39, 37)},
        {1040, QRect(86, 15, 37, 35)},
        {1036, QRect(130, 12, 47, 37)},
        {1015, QRect(251, 18, 101, 24)},
        {1016, QRect(319, 74, 36, 28)},
        {1032, QRect(15, 76, 99, 26)},
        {1033, QRect(116, 76, 99, 26)},
        {1034, QRect(216, 76, 99, 26)},
        {1013, QRect(15, 102, 336, 184)},
        {1007, kActionPlace},
        {1009, kActionPlace},
        {1031, kActionPlace},
        {1038, kActionPlace},
        {1039, kActionPlace},
        {1041, QRect(15, 330, 336, 78)},
        {1035, QRect(18, 410, 330, 21)},
    };
    return places;
}

QRect ControlRect(int controlId)
{
    const std::vector<ControlPlace>& places = FaceLayout();
    const auto found =
        std::find_if(places.begin(), places.end(),
                     [controlId](const ControlPlace& p) { return p.controlId == controlId; });
    return found == places.end() ? QRect() : found->rect;
}

QRect DialogUnitsRect(int x, int y, int cx, int cy)
{
    const QSize origin = DialogUnitsToPixels(x, y);
    return QRect(QPoint(origin.width(), origin.height()), DialogUnitsToPixels(cx, cy));
}

QSize DialogUnitsToPixels(int x, int y)
{
    return QSize(x * 6 / 4, y * 13 / 8);
}

QSize MainWindowTemplateSize()
{
    return DialogUnitsToPixels(242, 268);
}
