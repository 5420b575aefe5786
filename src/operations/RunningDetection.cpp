/*
 * Decides whether a quibbit's window is open by scanning top-level windows for one whose title
 * holds some texts and lacks others. Matches drops invisible, untitled, thumbnail and Wine helper
 * windows before it tests any text. FindMatchingWindow returns the first hit in list order.
 * FindWindowByTitle and the free IsQuibbitRunning list the desktop anew on every call, while
 * RunningWindows answers from the list it holds.
 */
#include "operations/RunningDetection.h"

#include <algorithm>

namespace operations {

namespace {

// Wine's own windows: its desktop, system tray and message windows all belong
// to its "explorer.exe", and each Windows program gets an input-method window.
bool IsWineHelper(const platform::TopWindow& window)
{
    return window.className.startsWith("explorer.exe ") || window.title == "Default IME";
}

bool Matches(const platform::TopWindow& window, const WindowMatch& match)
{
    // Taskbar previews repeat the titles of the windows they show.
    if (!window.visible || window.title.isEmpty() || window.className.contains("ThumbnailClass") ||
        IsWineHelper(window))
        return false;
    // With an empty textsToHold, all_of is true, so any window that passed the filters matches.
    const auto holds = [&](const QByteArray& text) { return window.title.contains(text); };
    return std::all_of(match.textsToHold.begin(), match.textsToHold.end(), holds) &&
           std::none_of(match.textsToAvoid.begin(), match.textsToAvoid.end(), holds);
}

} // namespace

std::optional<std::size_t> FindMatchingWindow(const std::vector<platform::TopWindow>& windows,
                                              const WindowMatch& match)
{
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (Matches(windows[i], match))
            return i;
    }
    return std::nullopt;
}

std::optional<platform::TopWindow> FindWindowByTitle(const QList<QByteArray>& textsToHold,
                                                     const QList<QByteArray>& textsToAvoid)
{
    std::vector<platform::TopWindow> windows = platform::ListTopWindows();
    const std::optional<std::size_t> found =
        FindMatchingWindow(windows, {textsToHold, textsToAvoid});
    if (!found)
        return std::nullopt;
    // The found window is moved out of the local list, which is dropped on return.
    return std::move(windows[*found]);
}

bool IsQuibbitRunning(const QByteArray& key, const QByteArray& site)
{
    return FindWindowByTitle({key, site}, {}).has_value();
}

bool RunningWindows::IsQuibbitRunning(const QByteArray& key, const QByteArray& site) const
{
    return FindMatchingWindow(windows_, {{key, site}, {}}).has_value();
}

} // namespace operations
