#pragma once

#include "skinrules/ButtonPictures.h"

#include <QAbstractButton>
#include <QPixmap>
#include <functional>

// A push button that is a picture: normal, hover, pressed and disabled. Its
// caption is not drawn; it carries the button's state, which handlers set and
// read back. Screen readers get what the picture shows, named from the
// caption. The keyboard reaches it with Tab (never by a click, so a click
// leaves the focus where it was) and presses it with Space.
class CBitmapBtn : public QAbstractButton {
    Q_OBJECT

public:
    explicit CBitmapBtn(QWidget* parent = nullptr);

    // Replaces the four pictures and drops the hover state.
    void LoadBitmaps(int normal, int hover, int pressed, int disabled);
    void LoadBitmaps(const PictureSet& pictures)
    {
        LoadBitmaps(pictures.normal, pictures.hover, pictures.pressed, pictures.disabled);
    }
    const PictureSet& Bitmaps() const { return pictures_; }

    // A null text leaves the tooltip as it is.
    void SetTooltipText(const char* text);

    void SetCaption(const QString& caption);
    // How the accessible name follows the caption; the caption itself until set.
    void SetShownName(std::function<QString(QStringView caption)> shownName);
    QString Caption() const { return text(); }

    bool Hover() const { return hover_; }
    // The picture a repaint shows now: pressed, else hover, else disabled,
    // else normal.
    int ShownBitmap() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetHover(bool hover);
    // Lights the button up under a pointer unless a press began elsewhere or
    // the program is inactive.
    void ArmHover(Qt::MouseButtons held);

    PictureSet pictures_;
    bool hover_ = false;
    std::function<QString(QStringView)> shownName_;
};
