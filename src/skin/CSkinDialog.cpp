/*
 * Builds one picture button for each entry of the skin button table, named by its control id, and
 * later loads their pictures from that table or from picture sets chosen by each button's current
 * caption. buttons_ shares its indices with the table, and Button finds a button by a linear
 * search of the table for its control id.
 */
#include "skin/CSkinDialog.h"

#include "ids/ControlIds.h"
#include "skin/SkinPictures.h"

#include <QPainter>

CSkinDialog::CSkinDialog(QWidget* parent)
    : QDialog(parent)
{
    InitSkinResources();
    const auto& table = SkinButtons();
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto* button = new CBitmapBtn(this);
        button->setObjectName(QString::number(table[i].controlId));
        button->SetCaption(QString::fromLatin1(table[i].templateCaption));
        // The lambda keeps a reference to its own table entry, so each button's accessible name is
        // worked out from that entry whenever its caption changes.
        button->SetShownName(
            [&skin = table[i]](QStringView caption) { return ShownName(skin, caption); });
        buttons_[i] = button;
    }
}

CBitmapBtn* CSkinDialog::Button(int controlId) const
{
    const auto& table = SkinButtons();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].controlId == controlId)
            return buttons_[i];
    // An id not in the table gives nullptr.
    return nullptr;
}

void CSkinDialog::InitSkin()
{
    const auto& table = SkinButtons();
    for (std::size_t i = 0; i < table.size(); ++i) {
        buttons_[i]->LoadBitmaps(table[i].start);
        buttons_[i]->SetTooltipText(table[i].tooltip);
    }
}

void CSkinDialog::RefreshLaunchButton()
{
    CBitmapBtn* button = Button(ControlId::kLaunchButton);
    // The caption carries the button's state, so the pictures follow whatever a handler last set
    // as its caption.
    button->LoadBitmaps(LaunchPictures(button->Caption()));
}

void CSkinDialog::RefreshInstallButton()
{
    CBitmapBtn* button = Button(ControlId::kInstallButton);
    button->LoadBitmaps(InstallPictures(button->Caption()));
}

void CSkinDialog::RefreshFavButton()
{
    CBitmapBtn* button = Button(ControlId::kFavButton);
    button->LoadBitmaps(FavPictures(button->Caption()));
}

void CSkinDialog::SetTabButtons(int tab, bool hasNew)
{
    const auto pictures = TabPictures(tab, hasNew);
    const int ids[] = {ControlId::kGetMoreTab, ControlId::kInstalledTab, ControlId::kFavoritesTab};
    // The i-th picture set goes to the i-th id.
    for (int i = 0; i < 3; ++i)
        Button(ids[i])->LoadBitmaps(pictures[static_cast<std::size_t>(i)]);
}

void CSkinDialog::PaintBackground(QPainter& painter)
{
    // Drawn unscaled at the origin, at the window's device pixel ratio.
    painter.drawPixmap(QPointF(0, 0), SkinPicture(kBackgroundPicture, devicePixelRatioF()));
}

void CSkinDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintBackground(painter);
}
