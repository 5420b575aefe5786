#include "platform/WindowList.h"

#include <QList>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Xlib has one error handler for the whole process: one scan at a time sets it.
std::mutex scanMutex;
std::atomic<Display*> scanDisplay{nullptr};
std::atomic<XErrorHandler> previousHandler{nullptr};

int IgnoreScanErrors(Display* display, XErrorEvent* event)
{
    // Windows close while we read them (BadWindow). Errors of other
    // connections are not ours to drop.
    const XErrorHandler previous = previousHandler.load();
    if (display != scanDisplay.load() && previous != nullptr)
        return previous(display, event);
    return 0;
}

// One connection with the error handler of the scan, for one call.
class Connection {
public:
    Connection()
        : lock_(scanMutex)
        , display_(XOpenDisplay(nullptr))
    {
        if (display_ == nullptr)
            return;
        scanDisplay.store(display_);
        previousHandler.store(XSetErrorHandler(IgnoreScanErrors));
    }
    ~Connection()
    {
        if (display_ == nullptr)
            return;
        // Errors of the scan still on their way land in our handler.
        XSync(display_, False);
        XSetErrorHandler(previousHandler.load());
        scanDisplay.store(nullptr);
        XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* Get() const { return display_; }

private:
    std::lock_guard<std::mutex> lock_;
    Display* display_;
};

struct Atoms {
    Atom netWmName = None;
    Atom utf8String = None;
    Atom wmState = None;
    Atom clientListStacking = None;
    Atom clientList = None;
    Atom supportingWmCheck = None;
};

// Atoms nobody has created yet stay None: no window can carry them.
Atoms InternAtoms(Display* display)
{
    const char* names[] = {"_NET_WM_NAME",     "UTF8_STRING",
                           "WM_STATE",         "_NET_CLIENT_LIST_STACKING",
                           "_NET_CLIENT_LIST", "_NET_SUPPORTING_WM_CHECK"};
    constexpr int count = static_cast<int>(std::size(names));
    Atom atoms[count] = {};
    XInternAtoms(display, const_cast<char**>(names), count, True, atoms);
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5]};
}

struct XFreeDeleter {
    void operator()(unsigned char* data) const { XFree(data); }
};

struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    std::unique_ptr<unsigned char, XFreeDeleter> data;

    bool Is8Bit() const { return format == 8 && data != nullptr; }
    QByteArray Bytes() const
    {
        return QByteArray(reinterpret_cast<const char*>(data.get()), static_cast<qsizetype>(count));
    }
    // Format 32 items, which Xlib hands out as longs.
    std::vector<unsigned long> Longs() const
    {
        std::vector<unsigned long> items(format == 32 && data != nullptr ? count : 0);
        if (!items.empty())
            std::memcpy(items.data(), data.get(), items.size() * sizeof(unsigned long));
        return items;
    }
};

// Up to `maxLongs` 32-bit units of a property; type None when it is missing
// or the window has gone.
Property ReadProperty(Display* display, Window window, Atom name, long maxLongs)
{
    Property property;
    if (name == None)
        return property;
    unsigned char* data = nullptr;
    unsigned long after = 0;
    const int status =
        XGetWindowProperty(display, window, name, 0, maxLongs, False, AnyPropertyType,
                           &property.type, &property.format, &property.count, &after, &data);
    property.data.reset(data);
    if (status != Success || property.type == None) {
        property.type = None;
        property.format = 0;
        property.count = 0;
    }
    return property;
}

constexpr long LongsFor(qsizetype bytes)
{
    return static_cast<long>((bytes + 3) / 4);
}

// A running window manager names a check window that names itself; a
// manager that has gone leaves its properties on the root behind.
bool WindowManagerRuns(Display* display, Window root, const Atoms& atoms)
{
    const std::vector<unsigned long> check =
        ReadProperty(display, root, atoms.supportingWmCheck, 1).Longs();
    if (check.size() != 1)
        return false;
    const std::vector<unsigned long> self =
        ReadProperty(display, check[0], atoms.supportingWmCheck, 1).Longs();
    return self.size() == 1 && self[0] == check[0];
}

std::vector<Window> WindowsTopFirst(Display* display, Window root, const Atoms& atoms)
{
    std::vector<Window> windows;
    bool listed = false;
    if (WindowManagerRuns(display, root, atoms)) {
        // Stacking order is bottom to top; the plain list is in mapping order.
        for (const Atom list : {atoms.clientListStacking, atoms.clientList}) {
            const Property property = ReadProperty(display, root, list, 1 << 20);
            if (property.type == XA_WINDOW && property.format == 32) {
                const std::vector<unsigned long> ids = property.Longs();
                windows.assign(ids.begin(), ids.end());
                listed = true;
                break;
            }
        }
    }
    if (!listed) {
        Window rootOut = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, root, &rootOut, &parent, &children, &count) != 0)
            windows.assign(children, children + count);
        if (children != nullptr)
            XFree(children);
    }
    std::reverse(windows.begin(), windows.end());
    return windows;
}

// WM_NAME as UTF-8: Latin-1 and compound text are converted; text that does
// not convert is kept as it is.
QByteArray DecodeTextProperty(Display* display, const Property& property, const Atoms& atoms)
{
    QByteArray raw = property.Bytes();
    const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; });
    if (property.type == atoms.utf8String || (property.type == XA_STRING && ascii))
        return raw;
    XTextProperty text{property.data.get(), property.type, property.format, property.count};
    char** list = nullptr;
    int count = 0;
    const int status = Xutf8TextPropertyToTextList(display, &text, &list, &count);
    if (status >= Success && count > 0 && list != nullptr)
        raw = QByteArray(list[0]);
    if (list != nullptr)
        XFreeStringList(list);
    return raw;
}

// Titles are C strings to the program: they end at the first NUL.
QByteArray CutText(QByteArray text, qsizetype maxBytes)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    if (text.size() > maxBytes)
        text.truncate(maxBytes);
    return text;
}

QByteArray Title(Display* display, Window window, const Atoms& atoms)
{
    constexpr long kLongs = LongsFor(kMaxTitleBytes + 1);
    const Property netName = ReadProperty(display, window, atoms.netWmName, kLongs);
    if (netName.Is8Bit() && netName.count > 0)
        return CutText(netName.Bytes(), kMaxTitleBytes);
    const Property name = ReadProperty(display, window, XA_WM_NAME, kLongs);
    if (!name.Is8Bit())
        return QByteArray();
    return CutText(DecodeTextProperty(display, name, atoms), kMaxTitleBytes);
}

// Instance and class name, so a search finds either.
QByteArray ClassName(Display* display, Window window)
{
    const Property property =
        ReadProperty(display, window, XA_WM_CLASS, LongsFor(2 * (kMaxClassBytes + 1)));
    if (!property.Is8Bit())
        return QByteArray();
    QList<QByteArray> parts = property.Bytes().split('\0');
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.size() > 2)
        parts.resize(2);
    QByteArray joined = parts.join(' ');
    if (joined.size() > kMaxClassBytes)
        joined.truncate(kMaxClassBytes);
    return joined;
}

// Viewable, or Normal or Iconic to the window manager: it unmaps what it
// minimises. Unmapped windows no manager looks after do not count.
bool Visible(Display* display, Window window, const Atoms& atoms)
{
    const Property state = ReadProperty(display, window, atoms.wmState, 2);
    const std::vector<unsigned long> fields =
        state.type == atoms.wmState ? state.Longs() : std::vector<unsigned long>();
    if (!fields.empty() && (fields[0] == NormalState || fields[0] == IconicState))
        return true;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

} // namespace

std::vector<TopWindow> ListTopWindows()
{
    const Connection connection;
    Display* display = connection.Get();
    if (display == nullptr)
        return {};
    const Atoms atoms = InternAtoms(display);
    const std::vector<Window> windows = WindowsTopFirst(display, DefaultRootWindow(display), atoms);
    std::vector<TopWindow> listed;
    listed.reserve(windows.size());
    for (const Window window : windows) {
        listed.push_back({Title(display, window, atoms), ClassName(display, window),
                          Visible(display, window, atoms)});
    }
    return listed;
}

} // namespace platform
