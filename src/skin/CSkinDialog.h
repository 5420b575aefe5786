#pragma once

#include "skin/CBitmapBtn.h"

#include <QDialog>
#include <QPixmap>
#include <array>

// The main window's skinned face: one background picture and thirteen
// picture buttons, each named by its control id. Handlers change a button's
// caption, then ask for the pictures that belong to it.
class CSkinDialog : public QDialog {
    Q_OBJECT

public:
    explicit CSkinDialog(QWidget* parent = nullptr);

    // The picture button with this control id, or nullptr.
    CBitmapBtn* Button(int controlId) const;

    void RefreshLaunchButton();  // kLaunchButton by its caption
    void RefreshInstallButton(); // kInstallButton by its caption
    void RefreshFavButton();     // kFavButton by its caption
    void SetTabButtons(int tab, bool hasNew);

protected:
    // Gives every button its start pictures and the four tooltips.
    void InitSkin();
    void PaintBackground(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<CBitmapBtn*, 13> buttons_{};
};
