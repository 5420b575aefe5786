// zendrel-shot: waits for a window with a given title, then saves what the
// screen shows of it as a PNG file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <png.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: zendrel-shot --title TEXT --out FILE.png [--timeout-ms N] [--settle-ms N]\n"
    "  --title TEXT     the exact title of the window to capture\n"
    "  --out FILE.png   where to write the screenshot\n"
    "  --timeout-ms N   how long to wait for the window (default 20000)\n"
    "  --settle-ms N    how long to let it paint once it is there (default 800)\n";

// The defaults apply when a flag is absent. title and out have no default and are checked after
// parsing.
struct Options {
    std::string title;
    std::string out;
    int timeoutMs = 20000;
    int settleMs = 800;
};

std::optional<int> ParseMilliseconds(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a non-negative decimal int: "800" passes, while "800ms", "-5", "" and
    // values too large for int all fail.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Empty when the arguments are wrong; the reason is already printed.
std::optional<Options> ParseArguments(int argc, char** argv)
{
    Options options;
    bool haveTitle = false;
    // Every argument must be one of the four flags followed by its value; a repeated flag
    // overwrites the earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name != "--title" && name != "--out" && name != "--timeout-ms" &&
            name != "--settle-ms") {
            std::fprintf(stderr, "zendrel-shot: unknown argument %s\n", argv[i]);
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zendrel-shot: %s needs a value\n", argv[i]);
            return std::nullopt;
        }
        // The pre-increment moves i onto the value, so the loop's own ++i then lands on the next
        // flag.
        const std::string_view value = argv[++i];
        if (name == "--title") {
            options.title = value;
            haveTitle = true;
        } else if (name == "--out") {
            options.out = value;
        } else {
            const std::optional<int> ms = ParseMilliseconds(value);
            if (!ms) {
                std::fprintf(stderr, "zendrel-shot: %s takes milliseconds, not \"%s\"\n",
                             name.data(), argv[i]);
                return std::nullopt;
            }
            (name == "--timeout-ms" ? options.timeoutMs : options.settleMs) = *ms;
        }
    }
    // An empty title is accepted as long as --title was given, but an empty output path is not.
    if (!haveTitle || options.out.empty()) {
        std::fprintf(stderr, "zendrel-shot: --title and --out are required\n");
        return std::nullopt;
    }
    return options;
}

// Windows may close while we look at them; such errors only mean "not this one".
int IgnoreErrors(Display*, XErrorEvent*)
{
    // Xlib's default handler prints the error and exits. Returning 0 instead lets the search go
    // on, and a failed call on a vanished window then just reports no data.
    return 0;
}

// Each Latin-1 byte is one code point below 256, so bytes from 0x80 up become two UTF-8 bytes:
// 0xE9 gives 0xC3 0xA9.
std::string Latin1ToUtf8(const unsigned char* text, std::size_t size)
{
    std::string utf8;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xc0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return utf8;
}

std::optional<std::string> NetWmName(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> name;
    // The length is counted in 32-bit units, so 1 << 16 allows up to 256 KiB. Only 8-bit data is
    // accepted as a name.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1 << 16,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        name = std::string(reinterpret_cast<const char*>(data), count);
    // Data may be allocated even when the checks above fail, so it is freed on every path.
    if (data != nullptr)
        XFree(data);
    return name;
}

std::optional<std::string> WmName(Display* display, Window window)
{
    XTextProperty text{};
    if (XGetWMName(display, window, &text) == 0 || text.value == nullptr)
        return std::nullopt;
    std::optional<std::string> name;
    // STRING and UTF8_STRING are converted here so the result does not depend on the locale.
    if (text.format == 8 && text.encoding == XA_STRING) {
        name = Latin1ToUtf8(text.value, text.nitems);
    } else if (text.format == 8 && text.encoding == XInternAtom(display, "UTF8_STRING", False)) {
        name = std::string(reinterpret_cast<const char*>(text.value), text.nitems);
    } else {
        char** list = nullptr;
        int count = 0;
        // Other encodings are converted through the current locale, which main sets. Only the
        // first string of the resulting list is used.
        if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && count > 0)
            name = std::string(list[0]);
        if (list != nullptr)
            XFreeStringList(list);
    }
    XFree(text.value);
    return name;
}

bool HasTitle(Display* display, Window window, const std::string& title)
{
    // _NET_WM_NAME takes precedence, and WM_NAME is read only when it is absent. The comparison is
    // exact and case-sensitive.
    std::optional<std::string> name = NetWmName(display, window);
    if (!name)
        name = WmName(display, window);
    return name && *name == title;
}

bool IsShown(Display* display, Window window)
{
    XWindowAttributes attributes{};
    // IsViewable requires the window and all its ancestors to be mapped, so windows that are
    // unmapped, or inside an unmapped parent, are skipped.
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

std::vector<Window> Children(Display* display, Window parent)
{
    Window root = None;
    Window parentOut = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    // On failure the result stays empty, so a window that has vanished simply has no children.
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count) != 0 &&
        children != nullptr) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

// Top-level windows and, below a window manager's frames, their clients; the
// topmost match wins (XQueryTree lists bottom to top).
std::optional<Window> FindWindow(Display* display, const std::string& title)
{
    std::optional<Window> found;
    // Only two levels are searched: the root's children and their direct children, which reaches a
    // client reparented into a frame.
    for (const Window top : Children(display, DefaultRootWindow(display))) {
        if (!IsShown(display, top))
            continue;
        // A later match overwrites an earlier one, so a higher window wins, and a matching child
        // wins over its own frame.
        if (HasTitle(display, top, title))
            found = top;
        for (const Window child : Children(display, top)) {
            if (IsShown(display, child) && HasTitle(display, child, title))
                found = child;
        }
    }
    return found;
}

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window's area on the screen, clipped to the screen.
std::optional<Rect> ScreenRect(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return std::nullopt;
    const Window root = DefaultRootWindow(display);
    int x = 0;
    int y = 0;
    Window child = None;
    // Translating (0,0) to the root gives the window's absolute screen position even when the
    // window is reparented.
    if (XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0)
        return std::nullopt;
    const int screen = DefaultScreen(display);
    // Example: a 460x200 window at x = -50 on a 1024-wide screen gives left 0 and right 410, so
    // the width is 410.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + attributes.width, DisplayWidth(display, screen));
    const int bottom = std::min(y + attributes.height, DisplayHeight(display, screen));
    // A window entirely off the screen gives no rectangle instead of an empty one.
    if (right <= left || bottom <= top)
        return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    unsigned long max = 0;

    // shift is the position of the mask's lowest set bit and max is the channel's largest raw
    // value: mask 0xF800 gives shift 11 and max 31.
    explicit Channel(unsigned long m)
        : mask(m)
        , shift(m == 0 ? 0 : std::countr_zero(m))
        , max(m == 0 ? 0 : m >> shift)
    {
    }
    unsigned char Of(unsigned long pixel) const
    {
        // The raw value is scaled to 0..255: with max 31, raw 16 gives 16*255/31 = 131. A zero
        // mask yields 0.
        return max == 0 ? 0 : static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
    }
};

// RGB rows of the screen area.
std::optional<std::vector<unsigned char>> Capture(Display* display, const Rect& rect)
{
    // The pixels are read from the root window, so anything covering the target window appears in
    // the shot.
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                              static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    // Three bytes per pixel, row after row with no padding, which is what WritePng's
    // PNG_FORMAT_RGB with stride 0 reads.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(rect.width) *
                                   static_cast<std::size_t>(rect.height) * 3);
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    unsigned char* out = rgb.data();
    // For these classes each channel is decoded straight from the pixel bits using the visual's
    // masks.
    if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
        const Channel red(visual->red_mask);
        const Channel green(visual->green_mask);
        const Channel blue(visual->blue_mask);
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                *out++ = red.Of(pixel);
                *out++ = green.Of(pixel);
                *out++ = blue.Of(pixel);
            }
        }
    } else {
        // Colour-mapped screens: ask the server once per distinct pixel value.
        std::unordered_map<unsigned long, std::size_t> index;
        std::vector<XColor> colours;
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                // emplace inserts only the first time a value is seen, so each distinct pixel gets
                // one slot in colours.
                if (index.emplace(pixel, colours.size()).second) {
                    XColor colour{};
                    colour.pixel = pixel;
                    colours.push_back(colour);
                }
            }
        }
        // A single request resolves every distinct pixel.
        XQueryColors(display, DefaultColormap(display, screen), colours.data(),
                     static_cast<int>(colours.size()));
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                // XColor channels are 16-bit, so the shifts below keep only the high byte.
                const XColor& colour = colours[index.at(XGetPixel(image, x, y))];
                *out++ = static_cast<unsigned char>(colour.red >> 8);
                *out++ = static_cast<unsigned char>(colour.green >> 8);
                *out++ = static_cast<unsigned char>(colour.blue >> 8);
            }
        }
    }
    // The image is released only after both loops have finished reading it through XGetPixel.
    XDestroyImage(image);
    return rgb;
}

// Empty on success, else why the file could not be written (and it is removed).
std::string WritePng(const std::string& path, const std::vector<unsigned char>& rgb, int width,
                     int height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return std::strerror(errno);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    struct stat info {};
    // Never remove what is not a plain file of ours, such as a device.
    const bool regular = ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    std::string error;
    // A row stride of 0 lets libpng derive it from the width and the format; no colormap is needed
    // for RGB.
    if (png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) == 0)
        error = image.message;
    png_image_free(&image);
    // A failed close counts as an error too, because buffered data may only be written then. An
    // earlier libpng message takes precedence.
    if (std::fclose(file) != 0 && error.empty())
        error = std::strerror(errno);
    // A partial PNG is removed only if the path is a regular file.
    if (!error.empty() && regular)
        std::remove(path.c_str());
    return error;
}

int Shoot(Display* display, const Options& options)
{
    using Clock = std::chrono::steady_clock;
    // steady_clock keeps wall-clock changes during the wait from shortening or extending it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    std::optional<Window> window;
    for (;;) {
        // The search polls every 50 ms; even with a timeout of 0 it looks once before giving up.
        window = FindWindow(display, options.title);
        if (window || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!window) {
        std::fprintf(stderr, "zendrel-shot: no window titled \"%s\" appeared within %d ms\n",
                     options.title.c_str(), options.timeoutMs);
        return 1;
    }
    // This gives the program time to finish painting before the capture.
    std::this_thread::sleep_for(std::chrono::milliseconds(options.settleMs));
    // The program may have replaced or moved its window while it settled.
    window = FindWindow(display, options.title);
    const std::optional<Rect> rect = window ? ScreenRect(display, *window) : std::nullopt;
    if (!rect) {
        // An empty window here means it disappeared while settling; a window without a rectangle
        // is off the screen.
        std::fprintf(stderr, "zendrel-shot: the window titled \"%s\" %s\n", options.title.c_str(),
                     window ? "is not on the screen" : "closed before it could be captured");
        return 1;
    }
    const std::optional<std::vector<unsigned char>> rgb = Capture(display, *rect);
    if (!rgb) {
        std::fprintf(stderr, "zendrel-shot: could not read the screen\n");
        return 1;
    }
    const std::string error = WritePng(options.out, *rgb, rect->width, rect->height);
    if (!error.empty()) {
        std::fprintf(stderr, "zendrel-shot: cannot write %s: %s\n", options.out.c_str(),
                     error.c_str());
        return 1;
    }
    std::printf("saved %dx%d screenshot of \"%s\" to %s\n", rect->width, rect->height,
                options.title.c_str(), options.out.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --help is recognised only as the sole argument; anywhere else it is an unknown argument.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::optional<Options> options = ParseArguments(argc, argv);
    // Bad arguments exit with 2, which keeps them apart from the status 1 used for failures at run
    // time.
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The locale is set so that WmName can convert titles that are neither STRING nor UTF8_STRING.
    std::setlocale(LC_ALL, "");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "zendrel-shot: cannot open the X display %s\n",
                     name != nullptr && *name != '\0' ? name : "(DISPLAY is not set)");
        return 1;
    }
    // The handler is installed once a display exists and stays in place for the whole of Shoot.
    XSetErrorHandler(IgnoreErrors);
    const int result = Shoot(display, *options);
    XCloseDisplay(display);
    return result;
}
