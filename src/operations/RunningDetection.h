#pragma once

#include "platform/WindowList.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace operations {

// What a quibbit's window title must contain, and what it must not.
struct WindowMatch {
    QList<QByteArray> textsToHold;
    QList<QByteArray> textsToAvoid;
};

// The index of the first window in `windows` that is visible, has a title,
// is no taskbar thumbnail and whose title holds every text to hold and none
// to avoid (byte-wise, case-sensitive; an empty text is in every title).
std::optional<std::size_t> FindMatchingWindow(const std::vector<platform::TopWindow>& windows,
                                              const WindowMatch& match);

// The topmost such window on the desktop now.
std::optional<platform::TopWindow> FindWindowByTitle(const QList<QByteArray>& textsToHold,
                                                     const QList<QByteArray>& textsToAvoid);

// Whether a window shows both the quibbit's key and its site.
bool IsQuibbitRunning(const QByteArray& key, const QByteArray& site);

// One look at the desktop's windows that answers for any number of quibbits.
class RunningWindows {
public:
    explicit RunningWindows(std::vector<platform::TopWindow> windows)
        : windows_(std::move(windows))
    {
    }
    static RunningWindows Snapshot() { return RunningWindows(platform::ListTopWindows()); }
    // The same through a lister that keeps its connection for the next look.
    static RunningWindows Snapshot(platform::WindowLister& lister)
    {
        return RunningWindows(lister.List());
    }
    // Looks again through the lister; false when the desktop is as this
    // snapshot already has it.
    bool Refresh(platform::WindowLister& lister) { return lister.ListIfChanged(windows_); }

    bool IsQuibbitRunning(const QByteArray& key, const QByteArray& site) const;
    const std::vector<platform::TopWindow>& Windows() const { return windows_; }

private:
    std::vector<platform::TopWindow> windows_;
};

} // namespace operations
