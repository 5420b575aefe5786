/*
 * Decides before the Qt application is built whether the arguments ask for help or the version, or
 * are wrong. ParseArguments walks argv and accepts only Qt's own option names, stepping over the
 * values they take. AnswerBeforeStart prints the matching text and gives an exit code, or -1 when
 * the program should go on to start. Example: "zendrel -style x --help" gives help, but in
 * "zendrel foo --help" the word "foo" is rejected first.
 */
#include "commandline/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace commandline {

namespace {

// Qt's own options that take a value (as the next argument or after '='),
// then those that stand alone: QGuiApplication's, QApplication's and the
// X11 platform plugin's.
constexpr std::array<std::string_view, 16> kQtValueOptions{
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "name",          "title",
    "style",           "stylesheet",         "visual",        "qmljsdebugger"};
constexpr std::array<std::string_view, 6> kQtFlagOptions{"reverse", "widgetcount", "nograb",
                                                         "dograb",  "sync",        "testability"};

template <size_t N> bool Among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr char kHelp[] =
    "Zendrel manages quibbits, small companion programs for online games.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "Qt's options are accepted too, for example -platform NAME, -style NAME,\n"
    "-display DISPLAY and -reverse.\n"
    "\n"
    "Zendrel keeps its list, favourites and settings in $XDG_DATA_HOME/zendrel\n"
    "(~/.local/share/zendrel), or beside the program when a file\n"
    "Zendrel.portable lies there, or in $ZENDREL_HOME when that is set.\n";

} // namespace

Parsed ParseArguments(int argc, const char* const* argv)
{
    // Index 0 is the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return {Action::Help, {}};
        if (arg == "--version")
            return {Action::Version, {}};
        // A lone "-", a word without a leading '-', and "--" are all refused.
        if (arg.size() < 2 || arg[0] != '-' || arg == "--")
            return {Action::WrongUsage, "unexpected argument '" + std::string(arg) + "'"};
        // Qt reads "--name" as "-name" and "-name=value" as "-name value".
        std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
        // Example: "--style=fusion" gives the name "style" with its value inline, so no further
        // argument is taken.
        const bool inlineValue = name.find('=') != std::string_view::npos;
        name = name.substr(0, name.find('='));
        // A flag written with '=' such as "-reverse=1" falls through and, not being a value
        // option, is refused as unknown.
        if (Among(kQtFlagOptions, name) && !inlineValue)
            continue;
        if (!Among(kQtValueOptions, name))
            return {Action::WrongUsage, "unknown option '" + std::string(arg) + "'"};
        // Example: "-platform xcb" skips "xcb"; a value option as the last argument is an error.
        if (!inlineValue && ++i >= argc)
            return {Action::WrongUsage, "option '" + std::string(arg) + "' needs a value"};
    }
    return {};
}

int AnswerBeforeStart(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    const Parsed parsed = ParseArguments(argc, argv);
    switch (parsed.action) {
    case Action::Run:
        // -1 tells the caller to carry on and start the program.
        return -1;
    case Action::Help:
        std::fputs(kUsageLine, out);
        std::fputs("\n", out);
        std::fputs(kHelp, out);
        return 0;
    case Action::Version:
        std::fputs("Zendrel " ZENDREL_VERSION "\n", out);
        return 0;
    case Action::WrongUsage:
        std::fprintf(err, "zendrel: %s\n%s", parsed.problem.c_str(), kUsageLine);
        // 2 is the exit code for wrong usage; help and version give 0.
        return 2;
    }
    // Reached only for an action outside the listed cases, so every path returns a value.
    return 2;
}

} // namespace commandline
