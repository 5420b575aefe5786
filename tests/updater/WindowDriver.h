#pragma once

// Answers the updater's windows as a user would, and writes down what it saw.
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace updatertest {

enum class Answer { Yes, No, Cancel };

struct Seen {
    QString question;      // the question's message, empty when none was asked
    QString questionTitle; // its window title
    const QWidget* questionOwner = nullptr;
    QStringList boxes; // "title|text" of each message box
    bool downloadWindow = false;
    QList<int> barValues; // the download window's bar, as it moved
    int barMaximum = -1;
    QImage yesStrips[3]; // button 6 plain, under the pointer, pressed
};

class WindowDriver : public QObject {
public:
    explicit WindowDriver(Answer answer);
    const Seen& Result() const { return seen_; }
    // Called whenever something was seen; the probe prints from it.
    std::function<void(const QString&)> onEvent;

private:
    void Look();
    void AnswerQuestion(QWidget* window);
    void WatchDownload(QWidget* window);

    Answer answer_;
    Seen seen_;
    QTimer timer_;
};

} // namespace updatertest
