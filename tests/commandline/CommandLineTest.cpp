// zendrel's command line: its own options, Qt's options passed through, and
// the answers the real program gives before it needs a display.
#include "commandline/CommandLine.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using commandline::Action;

struct Case {
    std::vector<const char*> args; // after the program name
    Action action;
    const char* problem = ""; // part of the message for WrongUsage
};

const Case kCases[] = {
    {{}, Action::Run},
    {{"--help"}, Action::Help},
    {{"-h"}, Action::Help},
    {{"--version"}, Action::Version},
    // The first of zendrel's own options decides.
    {{"--version", "--help"}, Action::Version},
    {{"--help", "--bogus"}, Action::Help},
    // Qt's options in their spellings, with and without values.
    {{"-platform", "offscreen"}, Action::Run},
    {{"--platform", "offscreen", "-reverse"}, Action::Run},
    {{"-style=fusion", "--stylesheet=a.qss", "-qwindowtitle", "Z"}, Action::Run},
    {{"-display", ":3", "-geometry", "400x300", "-session", "abc", "--widgetcount"}, Action::Run},
    {{"-qmljsdebugger=port:9"}, Action::Run},
    // An option's value is never read as an option of its own.
    {{"-qwindowtitle", "--help"}, Action::Run},
    {{"-style", "--version", "--help"}, Action::Help},
    {{"-platform", "offscreen", "--version"}, Action::Version},
    // Wrong usage.
    {{"--bogus"}, Action::WrongUsage, "unknown option '--bogus'"},
    {{"-platform", "offscreen", "-x"}, Action::WrongUsage, "unknown option '-x'"},
    {{"-reverse=yes"}, Action::WrongUsage, "unknown option '-reverse=yes'"},
    {{"--help=all"}, Action::WrongUsage, "unknown option '--help=all'"},
    {{"-"}, Action::WrongUsage, "unexpected argument '-'"},
    {{"--"}, Action::WrongUsage, "unexpected argument '--'"},
    {{"gnames.txt"}, Action::WrongUsage, "unexpected argument 'gnames.txt'"},
    {{"-style"}, Action::WrongUsage, "option '-style' needs a value"},
    {{"-reverse", "--display"}, Action::WrongUsage, "option '--display' needs a value"},
};

TEST(CommandLineTest, ParsesOwnAndQtOptions)
{
    for (const Case& c : kCases) {
        std::vector<const char*> argv{"zendrel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        const auto parsed = commandline::ParseArguments(int(argv.size()), argv.data());
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_EQ(parsed.problem, c.problem);
    }
}

#ifdef ZENDREL_APP

// The built program, run without any display: --help and --version answer
// before Qt looks for one; wrong usage gets the usage line and status 2.
TEST(CommandLineTest, ProgramAnswersWithoutADisplay)
{
    const struct {
        QStringList args;
        int exitCode;
        const char* out; // start of standard output
        const char* err; // all of standard error
    } cases[] = {
        {{QStringLiteral("--version")}, 0, "Zendrel 3.3\n", ""},
        {{QStringLiteral("--help")}, 0, commandline::kUsageLine, ""},
        {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--version")},
         0,
         "Zendrel 3.3\n",
         ""},
        {{QStringLiteral("--bogus")},
         2,
         "",
         "zendrel: unknown option '--bogus'\nUsage: zendrel [--help] [--version] [Qt options]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QStringList args{QStringLiteral("-u"),       QStringLiteral("DISPLAY"),
                         QStringLiteral("-u"),       QStringLiteral("WAYLAND_DISPLAY"),
                         QStringLiteral("-u"),       QStringLiteral("QT_QPA_PLATFORM"),
                         QStringLiteral(ZENDREL_APP)};
        const auto r = testsupport::Run(QStringLiteral("/usr/bin/env"), args << c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
        EXPECT_EQ(r.err.toStdString(), c.err);
    }
    // The help names every option of zendrel's own.
    const auto help = testsupport::Run(QStringLiteral(ZENDREL_APP), {QStringLiteral("--help")});
    for (const char* option : {"--help", "--version", "-platform"})
        EXPECT_TRUE(help.out.contains(option)) << option;
}

#endif

} // namespace
