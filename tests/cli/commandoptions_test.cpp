// The option table every command reads its arguments by: what is taken, and
// the reason given for what is not, alike for each command.
#include <gtest/gtest.h>

#include "testsupport.h"
#include "toolrunner.h"

namespace {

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

}  // namespace
