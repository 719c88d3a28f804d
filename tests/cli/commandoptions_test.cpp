// The option table every command reads its arguments by: what is taken, and
// the reason given for what is not, alike for each command.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "measurementfile.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace {

// What every command says of a coefficient outside the one rule.
constexpr const char* kCoefficientRange =
    " is out of range (0.6 to 0.8, or 0.662, 0.8 or 1.2 of a known psychrometer)";

TEST(CommandOptions, EachCommandTakesItsOptionsAndTellsWhatItRefuses) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* said;  // the start of standard error (or output, for --help)
    };
    const Case cases[] = {
        {{"monitor", "--bogus"}, 2, "klv7306 monitor: unknown argument '--bogus'\n"},
        {{"monitor", "COM1"}, 2, "klv7306 monitor: unknown argument 'COM1'\n"},
        // What follows '=' is never repeated: it may be a secret.
        {{"monitor", "--bogus=s3cret"}, 2, "klv7306 monitor: unknown argument '--bogus=...'\n"},
        {{"monitor", "--mqtt-password=s3cret", "--port", "COM1"},
         2,
         "klv7306 monitor: --mqtt-password: a password on the command line is seen by every "
         "user"},
        {{"monitor", "--mqtt-user=s3cret"},
         2,
         "klv7306 monitor: --mqtt-user=...: give the value as the next argument (--mqtt-user "
         "VALUE)\n"},
        {{"monitor", "--rotate=s3cret"}, 2, "klv7306 monitor: --rotate takes no value\n"},
        {{"archive", "--port=s3cret"},
         2,
         "klv7306 archive: --port=...: give the value as the next argument (--port VALUE)\n"},
        {{"monitor", "--port"}, 2, "klv7306 monitor: --port needs a value\n"},
        {{"monitor", "--period", "0", "--port", "COM1"},
         2,
         "klv7306 monitor: --period: expected a whole number from 1 to 86400, got '0'\n"},
        {{"monitor", "--no-journal"}, 2, "klv7306 monitor: --port is required\n"},
        {{"monitor", "-h", "--bogus"}, 0, "Usage: klv7306 monitor"},
        {{"monitor", "--port", "COM1", "--help"}, 0, "Usage: klv7306 monitor"},
        {{"recover", "a", "b", "--kr", "x.kr"},
         2,
         "klv7306 recover: expected one journal, got 'b' too\n"},
        {{"recover", "-x"}, 2, "klv7306 recover: unknown argument '-x'\n"},
        {{"recover", "a", "--csv"}, 2, "klv7306 recover: --csv needs a value\n"},
        {{"recover", "--kr", "x.kr"}, 2, "klv7306 recover: expected a JOURNAL\n"},
        {{"recover", "j"}, 2, "klv7306 recover: --kr or --csv is required\n"},
        {{"recover", "--help", "-x"}, 0, "Usage: klv7306 recover"},
        {{"archive", "--bogus"}, 2, "klv7306 archive: unknown argument '--bogus'\n"},
        {{"archive", "COM1"}, 2, "klv7306 archive: unknown argument 'COM1'\n"},
        {{"archive", "--port"}, 2, "klv7306 archive: --port needs a value\n"},
        {{"archive", "--first", "1"}, 2, "klv7306 archive: --port is required\n"},
        {{"archive", "--port", "COM1", "--first", "5", "--last", "2"},
         2,
         "klv7306 archive: --first 5 is above --last 2\n"},
        {{"archive", "--port", "COM1", "--format", "xml"},
         2,
         "klv7306 archive: --format: expected text or influx, got 'xml'\n"},
        {{"archive", "--port", "COM1", "--tz", "Mars/Base"},
         2,
         "klv7306 archive: --tz: 'Mars/Base' is no zone name of the zone database nor "
         "UTC+hh[:mm]\n"},
        {{"archive", "-h", "--bogus"}, 0, "Usage: klv7306 archive"},
        {{"archive", "--port", "COM1", "--help"}, 0, "Usage: klv7306 archive"},
        {{"convert", "-x"}, 2, "klv7306 convert: unknown argument '-x'\n"},
        {{"convert", "in.kr"}, 2, "klv7306 convert: expected IN.kr and OUT.csv\n"},
        {{"convert", "a", "b", "c"}, 2, "klv7306 convert: expected two files, got more\n"},
        {{"convert", "a", "b", "-h"}, 0, "Usage: klv7306 convert"},
        {{"convert", "-h", "a", "b", "c"}, 0, "Usage: klv7306 convert"},
        {{"ports", "--bogus"}, 2, "klv7306 ports: unknown argument '--bogus'\n"},
        {{"ports", "COM1"}, 2, "klv7306 ports: unknown argument 'COM1'\n"},
        {{"ports", "--link", "COM4"}, 2, "klv7306 ports: --link needs COMn and a device\n"},
        {{"ports", "--link", "COM11", "/dev/null"},
         2,
         "klv7306 ports: --link: 'COM11' is no port name (COM1..COM10)\n"},
        {{"ports", "--link", "COM1", "/dev/null", "extra"},
         2,
         "klv7306 ports: unknown argument 'extra'\n"},
        {{"ports", "-h", "--bogus"}, 0, "Usage: klv7306 ports"},
    };
    TempWorkDir dir;
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + ' ';
        SCOPED_TRACE(line);
        const ToolResult tool = RunTool(c.args);
        EXPECT_EQ(tool.exitCode, c.exitCode);
        EXPECT_TRUE((c.exitCode == 0 ? tool.out : tool.err).starts_with(c.said))
            << tool.out << tool.err;
        EXPECT_EQ(tool.err.find("s3cret"), std::string::npos) << tool.err;
    }
}

// A command line that takes shared options: its words before them and what
// its messages start with. Its base names a wet bulb (channel 5 of the
// file), so that every humidity option is taken where it is offered.
struct CommandLine {
    std::string name;
    std::vector<std::string> base;
    std::string prefix;
    int accepted;  // the exit code when the options are all right
    bool render = false;
};

ToolResult RunCommand(const CommandLine& command, const std::vector<std::string>& more) {
    std::vector<std::string> args = command.base;
    args.insert(args.end(), more.begin(), more.end());
#ifdef KLV_TARVIK_PROGRAM
    if (command.render) return RunProgram(KLV_TARVIK_PROGRAM, args);
#endif
    return RunTool(args);
}

std::vector<CommandLine> CommandsTaking(const std::string& option) {
    const CommandLine monitor{
        "monitor",
        {"monitor", "--port", "/nonexistent/tty", "--no-journal", "--wet", "5"},
        "klv7306 monitor: ",
        1};  // taken; the port then fails
    const CommandLine stats{"stats", {"stats", "day.kr", "--wet", "5"}, "klv7306 stats: ", 0};
    const CommandLine convert{"convert",
                              {"convert", "day.kr", "out.csv", "--utf8", "--wet", "5"},
                              "klv7306 convert: ",
                              0};
    const CommandLine archive{
        "archive", {"archive", "--port", "/nonexistent/tty"}, "klv7306 archive: ", 1};
    std::vector<CommandLine> commands;
    if (option == "--correction") return {monitor};
    if (option == "--corrections") return {monitor, archive};
    if (option != "--from" && option != "--to" && option != "--channels")
        commands = {monitor, convert};
    commands.push_back(stats);
#ifdef KLV_TARVIK_PROGRAM
    commands.push_back(
        {"tarvik --render",
         {"--render", "day.kr", "out.png", "--size", "200x200", "--humidity", "--wet", "5"},
         "tarvik --render: ",
         0,
         true});
#endif
    return commands;
}

// Every shared option, in every command that takes it: a value taken is
// taken everywhere; a value refused is refused everywhere with exit 2 and
// the same words.
TEST(CommandOptions, SharedOptionsAreReadAlikeByEveryCommand) {
    TempWorkDir dir;
    ScopedTimeZone zone("UTC");
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    CTarvikDoc doc;
    for (int i = 0; i < 5; ++i) {
        doc.SetTimeStamp(i, 1767225600 + 60 * i);  // 2026-01-01 00:00 UTC on
        doc.Temperatures(0)[i] = 20.0 + i;
        doc.Temperatures(2)[i] = 18.0;
        doc.Temperatures(4)[i] = 15.0;  // the wet bulb
    }
    doc.SetSampleCount(5);
    ASSERT_TRUE(measurement_file::Save("day.kr", doc, 0x15).ok);  // channels 1, 3, 5
    std::ofstream("good.ini") << "[Channel1]\n-20=0,15\n40=-0.05\n";
    std::ofstream("bad.ini") << "[Channel1]\n1e1=0.1\n";

    struct Case {
        std::vector<std::string> words;  // the option and its value
        std::string refusal;             // empty: taken
    };
    const std::string forty(40, '9');
    const Case cases[] = {
        {{"--wet", "3"}, ""},
        {{"--wet", "0"}, "--wet: expected a whole number from 1 to 10, got '0'"},
        {{"--wet", "11"}, "--wet: expected a whole number from 1 to 10, got '11'"},
        {{"--wet", "5.0"}, "--wet: expected a whole number from 1 to 10, got '5.0'"},
        {{"--coef", "0.662"}, ""},
        {{"--coef", "0,8"}, ""},
        {{"--coef", "1.2"}, ""},
        {{"--coef", "7e-1"}, "--coef: expected a number, got '7e-1'"},
        {{"--coef", "0x1"}, "--coef: expected a number, got '0x1'"},
        {{"--coef", "inf"}, "--coef: expected a number, got 'inf'"},
        {{"--coef", "nan"}, "--coef: expected a number, got 'nan'"},
        {{"--coef", "+0.7"}, "--coef: expected a number, got '+0.7'"},
        {{"--coef", ".7"}, "--coef: expected a number, got '.7'"},
        {{"--coef", "0,7,1"}, "--coef: expected a number, got '0,7,1'"},
        {{"--coef", forty}, "--coef: " + forty + kCoefficientRange},
        {{"--coef", "0.5"}, std::string("--coef: 0.5") + kCoefficientRange},
        {{"--coef", "1000"}, std::string("--coef: 1000") + kCoefficientRange},
        {{"--pressure", "300"}, ""},
        {{"--pressure", "1100"}, ""},
        {{"--pressure", "1013,25"}, ""},
        {{"--pressure", "299"}, "--pressure: expected hPa from 300 to 1100, got '299'"},
        {{"--pressure", "1101"}, "--pressure: expected hPa from 300 to 1100, got '1101'"},
        {{"--pressure", "299,99"}, "--pressure: expected hPa from 300 to 1100, got '299,99'"},
        {{"--pressure", "1e3"}, "--pressure: expected hPa from 300 to 1100, got '1e3'"},
        {{"--ice-bulb"}, ""},
        {{"--ice-bulb=yes"}, "--ice-bulb takes no value"},
        {{"--from", "2026-01-01T00:01"}, ""},
        {{"--from", "2026-02-30T00:00"},
         "--from: expected YYYY-MM-DDTHH:MM[:SS] with an optional offset, got '2026-02-30T00:00'"},
        {{"--to", "2026-01-01T03:00+03:00"}, ""},
        {{"--to", "noon"},
         "--to: expected YYYY-MM-DDTHH:MM[:SS] with an optional offset, got 'noon'"},
        {{"--channels", "1,3"}, ""},
        {{"--channels", "1,,3"},
         "--channels: expected channel numbers 1..10 such as 1,3,5, got '1,,3'"},
        {{"--channels", "11"},
         "--channels: expected channel numbers 1..10 such as 1,3,5, got '11'"},
        {{"--channels", "1;3"},
         "--channels: expected channel numbers 1..10 such as 1,3,5, got '1;3'"},
        {{"--correction", "3:0,15"}, ""},
        {{"--correction", "3:-20=0.15,0=0.08"}, ""},
        {{"--correction", "3:-20=0,15;0=0,08"}, ""},
        {{"--correction", "3:-20=0,15"}, ""},
        {{"--correction", "3:1e1"}, "--correction: expected a number, got '1e1'"},
        {{"--correction", "11:0,1"},
         "--correction channel: expected a whole number from 1 to 10, got '11'"},
        {{"--correction", "3:-20=0,15,0=0,08"},
         "--correction: expected READING=CORRECTION, got '15' (with decimal commas, separate the "
         "points by ';')"},
        {{"--corrections", "good.ini"}, ""},
        {{"--corrections", "bad.ini"}, "bad.ini: line 2: reading '1e1' is not a number"},
    };
    for (const Case& c : cases) {
        const std::string option = c.words[0].substr(0, c.words[0].find('='));
        for (const CommandLine& command : CommandsTaking(option)) {
            SCOPED_TRACE(command.name + " " + c.words[0] + " " + c.words.back());
            const ToolResult run = RunCommand(command, c.words);
            if (c.refusal.empty()) {
                EXPECT_EQ(run.exitCode, command.accepted) << run.err;
                continue;
            }
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err.substr(0, run.err.find('\n')), command.prefix + c.refusal);
        }
    }
}

TEST(CommandOptions, EveryCommandHasItsHelp) {
    for (const char* command : {"archive", "monitor", "convert", "ports", "recover", "stats"}) {
        const ToolResult run = RunTool({command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_TRUE(run.out.starts_with(std::string("Usage: klv7306 ") + command)) << run.out;
    }
#ifdef KLV_TARVIK_PROGRAM
    const ToolResult render = RunProgram(KLV_TARVIK_PROGRAM, {"--render", "--help"});
    EXPECT_EQ(render.exitCode, 0) << render.err;
    EXPECT_TRUE(render.out.starts_with("Usage: tarvik --render FILE.kr")) << render.out;
    EXPECT_NE(render.out.find("--ice-bulb"), std::string::npos);
#endif
}

}  // namespace
