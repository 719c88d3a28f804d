// Arguments of `klv7306 monitor` that would make up readings or split one
// instrument into two series: refused, or made one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lineparser.h"
#include "monitorrig.h"
#include "simulator.h"
#include "toolrunner.h"

namespace {

TEST(MonitorOptions, PhysicalNumbersOnly) {
    struct Case {
        std::vector<std::string> args;
        bool taken;
    };
    const Case cases[] = {
        {{"--pressure", "1013"}, true},   {{"--pressure", "300"}, true},
        {{"--pressure", "1100"}, true},   {{"--pressure", "1e39"}, false},  // infinite as a single
        {{"--pressure", "299.9"}, false}, {{"--pressure", "1100.5"}, false},
        {{"--pressure", "0"}, false},     {{"--pressure", "nan"}, false},
        {{"--coef", "0.7"}, true},        {{"--coef", "1e39"}, false},
        {{"--coef", "-1e39"}, false},     {{"--coef", "inf"}, false},
        {{"--coef", "nan"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--port", "COM1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        if (c.taken)
            EXPECT_NO_THROW(ParseMonitorWords(args));
        else
            EXPECT_THROW(ParseMonitorWords(args), cli::UsageError);
    }
}

TEST(MonitorOptions, TheDefaultDeviceTagIsTheCanonicalPortName) {
    struct Case {
        std::vector<std::string> args;
        const char* tag;
    };
    const Case cases[] = {
        {{"--port", "com3"}, "COM3"},
        {{"--port", "Com10"}, "COM10"},
        {{"--port", "COM3"}, "COM3"},
        {{"--port", "/dev/ttyUSB0"}, "/dev/ttyUSB0"},
        {{"--port", "com3", "--name", "lab 1"}, "lab 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseMonitorWords(c.args).name, c.tag) << c.args[1];
}

// Prometheus and MQTT refuse a label that is not UTF-8: such a tag (a name
// typed in a single-byte locale) is refused before the run starts.
TEST(MonitorOptions, ADeviceTagThatIsNotUtf8IsAUsageError) {
    TempWorkDir dir;
    const ToolResult tool = RunTool({"monitor", "--port", "COM1", "--name", "\xcf\xe5\xf7\xfc"});
    EXPECT_EQ(tool.exitCode, 2);
    EXPECT_NE(tool.err.find("--name must be UTF-8 text"), std::string::npos) << tool.err;
}

// The archive's backfill lands in the same series as the monitor's points.
TEST(ArchiveOptions, TheDefaultDeviceTagIsTheCanonicalPortName) {
    TempWorkDir dir;
    ScopedEnv ports("KLV7306_PORTS_DIR", dir.Path().c_str());
    sim::Options options;
    options.link = (dir.Path() / "COM1").string();
    sim::ArchiveRecord record;
    record.time = {0, 30, 12, 15, 26, 12};
    record.values[0] = 21.5f;
    options.archive = {record};
    sim::Simulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    ToolResult tool = RunTool({"archive", "--port", "com1", "--last", "0", "--format", "influx"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    const auto parsed = ParseLine(tool.out.substr(0, tool.out.find('\n')));
    ASSERT_TRUE(parsed) << tool.out;
    EXPECT_EQ(parsed->tags.at("device"), "COM1");
}

}  // namespace
