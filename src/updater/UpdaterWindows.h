#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <functional>

class QProgressBar;

namespace updater {

// Object names by which the updater's windows can be found.
inline constexpr char kQuestionWindowName[] = "updater-question";
inline constexpr char kDownloadWindowName[] = "updater-download";

// Dialog answers: the ids of the two picture buttons.
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;

// A push button drawn from a picture of three 73 x 21 strips, top to bottom:
// plain, highlighted (pointer over it), pressed. Its caption is not drawn.
class PictureButton final : public QAbstractButton {
public:
    PictureButton(int id, const QString& caption, int pictureId, QWidget* parent);
    // The strip shown now: 0, 21 or 42.
    int StripRow() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int pictureId_;
    bool hot_ = false;
};

// The question whether to download the new version: ends with kYes or kNo.
class QuestionWindow final : public QDialog {
public:
    QuestionWindow(const QString& message, QWidget* owner);
};

// Shown while the setup downloads: a bar cycling through 0 to 9 every 50 ms
// and Cancel, which calls `onCancel`.
class DownloadWindow final : public QDialog {
public:
    explicit DownloadWindow(std::function<void()> onCancel);
    QProgressBar* Bar() const { return bar_; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QProgressBar* bar_;
    int timer_ = 0;
};

} // namespace updater
