#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <functional>

// A picture button of the report window: three pictures (normal, hover,
// pressed), the size of the first. It never takes the keyboard focus, so a
// click leaves the focus where it was (the description keeps it). Its text
// is not drawn: it names the button to screen readers, whose "press" clicks
// it as the mouse does.
class CAnimatedButton : public QAbstractButton {
    Q_OBJECT

public:
    enum State { Normal = 0, Hover = 1, Pressed = 2 };

    // Pictures are numbers 0 to 8 of the report window's artwork.
    CAnimatedButton(QWidget* owner, int x, int y, int normal, int hover, int pressed);

    State CurrentState() const { return state_; }
    // Runs after a release over the button, once the event has been handled.
    void SetOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    const QPixmap& Picture(State state) const { return pictures_[state]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetState(State state);
    void PostClick();

    QPixmap pictures_[3];
    State state_ = Normal;
    std::function<void()> onClick_;
};
