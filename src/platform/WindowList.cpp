#include "platform/WindowList.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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

// Where the window list came from: the window manager's client list, or
// the root window's children when no manager runs.
struct Order {
    std::vector<xcb_window_t> windows;
    bool fromClientList = false;
    xcb_window_t check = XCB_NONE;
};

// Asks the server for events about a window (mask 0: no longer).
void Select(xcb_connection_t* c, xcb_window_t window, uint32_t eventMask)
{
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &eventMask);
}

// A running window manager names a check window that names itself; a
// manager that has gone leaves its properties on the root behind. Its
// stacking list is bottom to top; the plain list is in mapping order. A
// non-zero `checkMask` is selected on the check window before it is read,
// so that a change after the read is reported.
Order WindowsTopFirst(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms,
                      uint32_t checkMask)
{
    const xcb_get_property_cookie_t checkRead = SendRead(c, root, atoms.supportingWmCheck, 1);
    const xcb_get_property_cookie_t listReads[] = {
        SendRead(c, root, atoms.clientListStacking, 1 << 20),
        SendRead(c, root, atoms.clientList, 1 << 20)};
    const std::vector<uint32_t> check = TakeRead(c, checkRead).Items32();
    std::vector<Property> lists;
    for (const xcb_get_property_cookie_t cookie : listReads)
        lists.push_back(TakeRead(c, cookie));
    Order order;
    bool managerRuns = false;
    if (check.size() == 1) {
        order.check = check[0];
        if (checkMask != 0)
            Select(c, check[0], checkMask);
        const std::vector<uint32_t> self =
            TakeRead(c, SendRead(c, check[0], atoms.supportingWmCheck, 1)).Items32();
        managerRuns = self.size() == 1 && self[0] == check[0];
    }
    const auto listed = std::find_if(lists.begin(), lists.end(), [](const Property& list) {
        return list.type == XCB_ATOM_WINDOW && list.format == 32;
    });
    if (managerRuns && listed != lists.end()) {
        const std::vector<uint32_t> ids = listed->Items32();
        order.windows.assign(ids.begin(), ids.end());
        order.fromClientList = true;
    } else {
        order.windows = RootChildren(c, root);
    }
    std::reverse(order.windows.begin(), order.windows.end());
    return order;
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

// One window as read, and what its visibility rests on.
struct WindowRead {
    TopWindow window;
    // WM_STATE said Normal or Iconic; otherwise the map state decided.
    bool byWmState = false;
};

// What the lister follows: on the root, its children coming, going,
// restacked, mapped and unmapped, and the window manager's lists; on each
// listed window (and the manager's check window), its properties, its map
// state and its end.
constexpr uint32_t kRootEvents =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr uint32_t kWindowEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// More events waiting than this mean the lister was not asked for a long
// while or the desktop is in upheaval: one full read then costs less than
// following them one by one, and bounds the work of a call.
constexpr int kMaxFollowedEvents = 4096;

} // namespace

struct WindowLister::Connection {
    QByteArray displayName;
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = XCB_NONE;
    Atoms atoms;
    // WM_NAME texts in legacy encodings, converted once: the same windows
    // come back every half second.
    QHash<QByteArray, QByteArray> converted;

    // A following connection keeps the list as last read, each listed
    // window as last read, and what the events since say has changed.
    bool filled = false;
    Order order;
    std::unordered_map<xcb_window_t, WindowRead> cache;
    std::unordered_set<xcb_window_t> changed;
    bool orderChanged = false;

    ~Connection() { xcb_disconnect(xcb); }

    // `follow`: the root's events are selected before anything is read.
    static std::unique_ptr<Connection> Open(const QByteArray& displayName, bool follow);
    bool Broken() const { return xcb_connection_has_error(xcb) != 0; }
    std::vector<TopWindow> Scan();
    std::vector<WindowRead> ReadWindows(const std::vector<xcb_window_t>& ids, uint32_t eventMask);
    void ConvertNames(std::vector<LegacyName>& names, std::vector<TopWindow>& windows);

    void FullRead(Reads& reads);
    void Follow(Reads& reads);
    // False when more events waited than are worth following.
    bool TakeEvents();
    void Note(const xcb_generic_event_t& event);
    void Changed(xcb_window_t window);
    // Keeps the entries of the windows `fresh` lists; stops following the others.
    void Retain(const Order& fresh);
    std::vector<TopWindow> Listed() const;
    // Puts the list into `windows` unless it already holds it; whether it
    // did.
    bool ListedInto(std::vector<TopWindow>& windows) const;
};

std::unique_ptr<WindowLister::Connection>
WindowLister::Connection::Open(const QByteArray& displayName, bool follow)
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
    if (follow)
        Select(connection->xcb, connection->root, kRootEvents);
    connection->atoms = InternAtoms(connection->xcb);
    return connection;
}

std::vector<TopWindow> WindowLister::Connection::Scan()
{
    const Order top = WindowsTopFirst(xcb, root, atoms, 0);
    std::vector<WindowRead> reads = ReadWindows(top.windows, 0);
    std::vector<TopWindow> windows;
    windows.reserve(reads.size());
    for (WindowRead& read : reads)
        windows.push_back(std::move(read.window));
    return windows;
}

// Each window's title, class and visibility. A non-zero `eventMask` is
// selected on each window before it is read, so that a change after the
// read is reported.
std::vector<WindowRead> WindowLister::Connection::ReadWindows(const std::vector<xcb_window_t>& ids,
                                                              uint32_t eventMask)
{
    struct FirstReads {
        xcb_get_property_cookie_t state, netName, wmClass;
    };
    std::vector<FirstReads> first;
    first.reserve(ids.size());
    constexpr uint32_t kTitleLongs = LongsFor(kMaxTitleBytes + 1);
    for (const xcb_window_t id : ids) {
        if (eventMask != 0)
            Select(xcb, id, eventMask);
        first.push_back({SendRead(xcb, id, atoms.wmState, 2),
                         SendRead(xcb, id, atoms.netWmName, kTitleLongs),
                         SendRead(xcb, id, XCB_ATOM_WM_CLASS, LongsFor(2 * (kMaxClassBytes + 1)))});
    }
    std::vector<WindowRead> reads(ids.size());
    std::vector<TopWindow> windows(ids.size());
    std::vector<Property> netNames(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        reads[i].byWmState = NormalOrIconic(TakeRead(xcb, first[i].state), atoms);
        windows[i].visible = reads[i].byWmState;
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
    for (std::size_t i = 0; i < ids.size(); ++i)
        reads[i].window = std::move(windows[i]);
    return reads;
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

void WindowLister::Connection::FullRead(Reads& reads)
{
    Order fresh = WindowsTopFirst(xcb, root, atoms, kWindowEvents);
    std::vector<WindowRead> windows = ReadWindows(fresh.windows, kWindowEvents);
    Retain(fresh);
    for (std::size_t i = 0; i < windows.size(); ++i)
        cache[fresh.windows[i]] = std::move(windows[i]);
    order = std::move(fresh);
    changed.clear();
    orderChanged = false;
    filled = true;
    ++reads.full;
}

void WindowLister::Connection::Follow(Reads& reads)
{
    if (!TakeEvents()) {
        FullRead(reads);
        return;
    }
    if (orderChanged) {
        Order fresh = WindowsTopFirst(xcb, root, atoms, kWindowEvents);
        Retain(fresh);
        order = std::move(fresh);
        orderChanged = false;
    }
    // New windows are read; so, every time, are managed windows whose
    // visibility rests on their map state: a manager's frame may hide them
    // without any event reaching us.
    for (const xcb_window_t id : order.windows) {
        const auto known = cache.find(id);
        if (known == cache.end() || (order.fromClientList && !known->second.byWmState))
            changed.insert(id);
    }
    std::vector<xcb_window_t> ids;
    for (const xcb_window_t id : changed) {
        if (cache.count(id) != 0 ||
            std::find(order.windows.begin(), order.windows.end(), id) != order.windows.end())
            ids.push_back(id);
    }
    changed.clear();
    std::vector<WindowRead> windows = ReadWindows(ids, kWindowEvents);
    for (std::size_t i = 0; i < ids.size(); ++i)
        cache[ids[i]] = std::move(windows[i]);
    reads.windows += static_cast<int>(ids.size());
}

bool WindowLister::Connection::TakeEvents()
{
    // A round trip first: once the server has answered, every event it
    // sent before, for whatever happened before this call, is queued here.
    std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    // Whatever arrives while this runs is left for the next call.
    constexpr int kMaxTaken = 16 * kMaxFollowedEvents;
    int count = 0;
    while (count < kMaxTaken) {
        xcb_generic_event_t* event = xcb_poll_for_event(xcb);
        if (event == nullptr)
            break;
        if (++count <= kMaxFollowedEvents)
            Note(*event);
        std::free(event);
    }
    return count <= kMaxFollowedEvents;
}

// Events only say what to read again; what is listed always comes from a
// read, so an event that arrives late or twice costs a read, never a wrong
// answer.
void WindowLister::Connection::Note(const xcb_generic_event_t& event)
{
    // Without a manager the list is the root's children in stacking order.
    const bool rootChildren = !order.fromClientList;
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == root) {
            if (e.atom == atoms.clientListStacking || e.atom == atoms.clientList ||
                e.atom == atoms.supportingWmCheck)
                orderChanged = true;
            break;
        }
        if (e.window == order.check && e.atom == atoms.supportingWmCheck)
            orderChanged = true;
        if (e.atom == atoms.netWmName || e.atom == XCB_ATOM_WM_NAME ||
            e.atom == XCB_ATOM_WM_CLASS || e.atom == atoms.wmState)
            Changed(e.window);
        break;
    }
    case XCB_CREATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(event);
        if (e.parent == root && rootChildren)
            orderChanged = true;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (e.window == order.check || (e.event == root && rootChildren))
            orderChanged = true;
        Changed(e.window);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (e.event == root && rootChildren)
            orderChanged = true;
        Changed(e.window);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // Restacked, perhaps.
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (e.event == root && rootChildren)
            orderChanged = true;
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
        if (e.event == root && rootChildren)
            orderChanged = true;
        break;
    }
    case XCB_MAP_NOTIFY:
        Changed(reinterpret_cast<const xcb_map_notify_event_t&>(event).window);
        break;
    case XCB_UNMAP_NOTIFY:
        Changed(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window);
        break;
    default:
        // Errors of selections on windows that had gone, and events that
        // change nothing listed.
        break;
    }
}

void WindowLister::Connection::Changed(xcb_window_t window)
{
    if (cache.count(window) != 0)
        changed.insert(window);
}

void WindowLister::Connection::Retain(const Order& fresh)
{
    const std::unordered_set<xcb_window_t> listed(fresh.windows.begin(), fresh.windows.end());
    for (auto entry = cache.begin(); entry != cache.end();) {
        if (listed.count(entry->first) != 0) {
            ++entry;
            continue;
        }
        if (entry->first != fresh.check)
            Select(xcb, entry->first, 0);
        entry = cache.erase(entry);
    }
}

std::vector<TopWindow> WindowLister::Connection::Listed() const
{
    std::vector<TopWindow> windows;
    windows.reserve(order.windows.size());
    for (const xcb_window_t id : order.windows)
        windows.push_back(cache.at(id).window);
    return windows;
}

bool WindowLister::Connection::ListedInto(std::vector<TopWindow>& windows) const
{
    // Most looks find the desktop as the last one did: then nothing is copied.
    bool same = windows.size() == order.windows.size();
    for (std::size_t i = 0; same && i < windows.size(); ++i)
        same = windows[i] == cache.at(order.windows[i]).window;
    if (same)
        return false;
    windows = Listed();
    return true;
}

WindowLister::WindowLister() = default;
WindowLister::~WindowLister() = default;

std::vector<TopWindow> WindowLister::List()
{
    std::vector<TopWindow> windows;
    ListIfChanged(windows);
    return windows;
}

bool WindowLister::ListIfChanged(std::vector<TopWindow>& windows)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const QByteArray displayName = qgetenv("DISPLAY");
    // A server that went away since the last call is only noticed in use:
    // then the look is taken once more on a fresh connection, which starts
    // with a full read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (connection_ != nullptr &&
            (connection_->displayName != displayName || connection_->Broken()))
            connection_.reset();
        if (connection_ == nullptr)
            connection_ = Connection::Open(displayName, true);
        if (connection_ == nullptr)
            break;
        if (connection_->filled)
            connection_->Follow(reads_);
        else
            connection_->FullRead(reads_);
        if (!connection_->Broken())
            return connection_->ListedInto(windows);
    }
    connection_.reset();
    const bool changed = !windows.empty();
    windows.clear();
    return changed;
}

WindowLister::Reads WindowLister::ReadsSoFar()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

// A single look needs no events: it reads everything once.
std::vector<TopWindow> ListTopWindows()
{
    const QByteArray displayName = qgetenv("DISPLAY");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::unique_ptr<WindowLister::Connection> connection =
            WindowLister::Connection::Open(displayName, false);
        if (connection == nullptr)
            return {};
        std::vector<TopWindow> windows = connection->Scan();
        if (!connection->Broken())
            return windows;
    }
    return {};
}

} // namespace platform
