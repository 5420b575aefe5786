#include "platform/WindowList.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <xcb/xcb.h>

// Xlib only converts WM_NAME texts in legacy encodings; the scan itself
// speaks xcb, whose errors come back with the reply instead of going to the
// process's one Xlib error handler.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

// WM_STATE's first field.
constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;

struct Atoms {
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t wmState = XCB_NONE;
    xcb_atom_t clientListStacking = XCB_NONE;
    xcb_atom_t clientList = XCB_NONE;
    xcb_atom_t supportingWmCheck = XCB_NONE;
};

// Interned, not merely looked up: a window manager that starts after us
// creates them too, and a kept connection must still know them then.
Atoms InternAtoms(xcb_connection_t* c)
{
    const char* names[] = {"_NET_WM_NAME",     "UTF8_STRING",
                           "WM_STATE",         "_NET_CLIENT_LIST_STACKING",
                           "_NET_CLIENT_LIST", "_NET_SUPPORTING_WM_CHECK"};
    constexpr std::size_t count = std::size(names);
    xcb_intern_atom_cookie_t cookies[count];
    for (std::size_t i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[count] = {};
    for (std::size_t i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        if (reply != nullptr)
            atoms[i] = reply->atom;
        std::free(reply);
    }
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5]};
}

struct Property {
    xcb_atom_t type = XCB_NONE;
    uint8_t format = 0;
    QByteArray bytes;

    bool Is8Bit() const { return type != XCB_NONE && format == 8; }
    std::vector<uint32_t> Items32() const
    {
        std::vector<uint32_t> items(format == 32 ? bytes.size() / 4 : 0);
        if (!items.empty())
            std::memcpy(items.data(), bytes.constData(), items.size() * sizeof(uint32_t));
        return items;
    }
};

// Up to `maxLongs` 32-bit units of a property. Requests are sent first and
// their replies taken later, so a scan costs a few round trips, not a few
// per window.
xcb_get_property_cookie_t SendRead(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                   uint32_t maxLongs)
{
    return xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, maxLongs);
}

// Type None when the property is missing or the window has gone.
Property TakeRead(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    Property property;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, &error);
    std::free(error);
    if (reply != nullptr && reply->type != XCB_NONE) {
        property.type = reply->type;
        property.format = reply->format;
        property.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                    xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return property;
}

constexpr uint32_t LongsFor(qsizetype bytes)
{
    return static_cast<uint32_t>((bytes + 3) / 4);
}

std::vector<xcb_window_t> RootChildren(xcb_connection_t* c, xcb_window_t root)
{
    std::vector<xcb_window_t> windows;
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), &error);
    std::free(error);
    if (tree != nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.assign(children, children + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return windows;
}

// A running window manager names a check window that names itself; a
// manager that has gone leaves its properties on the root behind. Its
// stacking list is bottom to top; the plain list is in mapping order.
std::vector<xcb_window_t> WindowsTopFirst(xcb_connection_t* c, xcb_window_t root,
                                          const Atoms& atoms)
{
    const xcb_get_property_cookie_t checkRead = SendRead(c, root, atoms.supportingWmCheck, 1);
    const xcb_get_property_cookie_t listReads[] = {
        SendRead(c, root, atoms.clientListStacking, 1 << 20),
        SendRead(c, root, atoms.clientList, 1 << 20)};
    const std::vector<uint32_t> check = TakeRead(c, checkRead).Items32();
    std::vector<Property> lists;
    for (const xcb_get_property_cookie_t cookie : listReads)
        lists.push_back(TakeRead(c, cookie));
    bool managerRuns = false;
    if (check.size() == 1) {
        const std::vector<uint32_t> self =
            TakeRead(c, SendRead(c, check[0], atoms.supportingWmCheck, 1)).Items32();
        managerRuns = self.size() == 1 && self[0] == check[0];
    }
    std::vector<xcb_window_t> windows;
    const auto listed = std::find_if(lists.begin(), lists.end(), [](const Property& list) {
        return list.type == XCB_ATOM_WINDOW && list.format == 32;
    });
    if (managerRuns && listed != lists.end()) {
        const std::vector<uint32_t> ids = listed->Items32();
        windows.assign(ids.begin(), ids.end());
    } else {
        windows = RootChildren(c, root);
    }
    std::reverse(windows.begin(), windows.end());
    return windows;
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

// Instance and class name, so a search finds either.
QByteArray ClassName(const Property& property)
{
    if (!property.Is8Bit())
        return QByteArray();
    QList<QByteArray> parts = property.bytes.split('\0');
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.size() > 2)
        parts.resize(2);
    QByteArray joined = parts.join(' ');
    if (joined.size() > kMaxClassBytes)
        joined.truncate(kMaxClassBytes);
    return joined;
}

bool NormalOrIconic(const Property& state, const Atoms& atoms)
{
    if (state.type != atoms.wmState)
        return false;
    const std::vector<uint32_t> fields = state.Items32();
    return !fields.empty() && (fields[0] == kNormalState || fields[0] == kIconicState);
}

bool Viewable(xcb_connection_t* c, xcb_get_window_attributes_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(c, cookie, &error);
    std::free(error);
    const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// A WM_NAME still to be converted to UTF-8, and whose title it is.
struct LegacyName {
    std::size_t window;
    Property name;
};

} // namespace

struct WindowLister::Connection {
    QByteArray displayName;
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = XCB_NONE;
    Atoms atoms;
    // WM_NAME texts in legacy encodings, converted once: the same windows
    // come back every half second.
    QHash<QByteArray, QByteArray> converted;

    ~Connection() { xcb_disconnect(xcb); }

    static std::unique_ptr<Connection> Open(const QByteArray& displayName);
    bool Broken() const { return xcb_connection_has_error(xcb) != 0; }
    std::vector<TopWindow> Scan();
    void ConvertNames(std::vector<LegacyName>& names, std::vector<TopWindow>& windows);
};

std::unique_ptr<WindowLister::Connection>
WindowLister::Connection::Open(const QByteArray& displayName)
{
    if (displayName.isEmpty())
        return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->displayName = displayName;
    int screen = 0;
    connection->xcb = xcb_connect(displayName.constData(), &screen);
    if (connection->Broken())
        return nullptr;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection->xcb));
    for (int i = 0; i < screen && roots.rem > 0; ++i)
        xcb_screen_next(&roots);
    if (roots.rem <= 0)
        return nullptr;
    connection->root = roots.data->root;
    connection->atoms = InternAtoms(connection->xcb);
    return connection;
}

std::vector<TopWindow> WindowLister::Connection::Scan()
{
    const std::vector<xcb_window_t> ids = WindowsTopFirst(xcb, root, atoms);
    struct FirstReads {
        xcb_get_property_cookie_t state, netName, wmClass;
    };
    std::vector<FirstReads> first;
    first.reserve(ids.size());
    constexpr uint32_t kTitleLongs = LongsFor(kMaxTitleBytes + 1);
    for (const xcb_window_t id : ids) {
        first.push_back({SendRead(xcb, id, atoms.wmState, 2),
                         SendRead(xcb, id, atoms.netWmName, kTitleLongs),
                         SendRead(xcb, id, XCB_ATOM_WM_CLASS, LongsFor(2 * (kMaxClassBytes + 1)))});
    }
    std::vector<TopWindow> windows(ids.size());
    std::vector<Property> netNames(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        windows[i].visible = NormalOrIconic(TakeRead(xcb, first[i].state), atoms);
        netNames[i] = TakeRead(xcb, first[i].netName);
        windows[i].className = ClassName(TakeRead(xcb, first[i].wmClass));
    }
    // Only what the first reads left open is asked in a second round: the
    // map state of windows no window manager looks after, and WM_NAME where
    // there is no _NET_WM_NAME.
    std::vector<std::optional<xcb_get_window_attributes_cookie_t>> attributes(ids.size());
    std::vector<std::optional<xcb_get_property_cookie_t>> wmNames(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (netNames[i].Is8Bit() && !netNames[i].bytes.isEmpty())
            windows[i].title = CutText(netNames[i].bytes, kMaxTitleBytes);
        else
            wmNames[i] = SendRead(xcb, ids[i], XCB_ATOM_WM_NAME, kTitleLongs);
        if (!windows[i].visible)
            attributes[i] = xcb_get_window_attributes(xcb, ids[i]);
    }
    std::vector<LegacyName> legacy;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (attributes[i])
            windows[i].visible = Viewable(xcb, *attributes[i]);
        if (!wmNames[i])
            continue;
        Property name = TakeRead(xcb, *wmNames[i]);
        if (!name.Is8Bit())
            continue;
        const bool ascii = std::all_of(name.bytes.begin(), name.bytes.end(),
                                       [](char c) { return (c & 0x80) == 0; });
        if (name.type == atoms.utf8String || (name.type == XCB_ATOM_STRING && ascii))
            windows[i].title = CutText(name.bytes, kMaxTitleBytes);
        else
            legacy.push_back({i, std::move(name)});
    }
    ConvertNames(legacy, windows);
    return windows;
}

// WM_NAME as UTF-8: Latin-1 and compound text are converted through Xlib
// (on a connection opened only when a text is new); text that does not
// convert is kept as it is.
void WindowLister::Connection::ConvertNames(std::vector<LegacyName>& names,
                                            std::vector<TopWindow>& windows)
{
    if (converted.size() > 512)
        converted.clear();
    Display* display = nullptr;
    for (LegacyName& legacy : names) {
        const QByteArray key = QByteArray::number(legacy.name.type) + ' ' + legacy.name.bytes;
        auto known = converted.constFind(key);
        if (known == converted.constEnd()) {
            if (display == nullptr)
                display = XOpenDisplay(displayName.constData());
            QByteArray text = legacy.name.bytes;
            XTextProperty property{reinterpret_cast<unsigned char*>(legacy.name.bytes.data()),
                                   legacy.name.type, legacy.name.format,
                                   static_cast<unsigned long>(legacy.name.bytes.size())};
            char** list = nullptr;
            int count = 0;
            if (display != nullptr &&
                Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success &&
                count > 0 && list != nullptr)
                text = QByteArray(list[0]);
            if (list != nullptr)
                XFreeStringList(list);
            known = converted.insert(key, text);
        }
        windows[legacy.window].title = CutText(*known, kMaxTitleBytes);
    }
    if (display != nullptr)
        XCloseDisplay(display);
}

WindowLister::WindowLister() = default;
WindowLister::~WindowLister() = default;

std::vector<TopWindow> WindowLister::List()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const QByteArray displayName = qgetenv("DISPLAY");
    // A server that went away since the last call is only noticed in use:
    // then the look is taken once more on a fresh connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (connection_ != nullptr &&
            (connection_->displayName != displayName || connection_->Broken()))
            connection_.reset();
        if (connection_ == nullptr)
            connection_ = Connection::Open(displayName);
        if (connection_ == nullptr)
            return {};
        std::vector<TopWindow> windows = connection_->Scan();
        if (!connection_->Broken())
            return windows;
    }
    connection_.reset();
    return {};
}

std::vector<TopWindow> ListTopWindows()
{
    return WindowLister().List();
}

} // namespace platform
