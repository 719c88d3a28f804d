// The examples in docs/ run as written: the Telegraf snippet's command line
// on the simulator and past a full store, the systemd unit's options and its
// restart after a kill.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "instrumentresponder.h"
#include "lineparser.h"
#include "loopbackhttp.h"
#include "monitorrig.h"
#include "simulator.h"
#include "storerotation.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace {

std::string DocText(const char* name) {
    std::ifstream in(std::string(KLV_SOURCE_DIR) + "/docs/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Telegraf snippet's command, the program's path first.
std::vector<std::string> TelegrafCommand() {
    const std::string conf = DocText("telegraf-klv7306.conf");
    std::smatch array;
    EXPECT_TRUE(std::regex_search(conf, array, std::regex(R"(\n\s*command\s*=\s*\[([^\]]*)\])")));
    std::vector<std::string> args;
    const std::string items = array[1];
    const std::regex quoted("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(items.begin(), items.end(), quoted);
         it != std::sregex_iterator(); ++it)
        args.push_back((*it)[1]);
    return args;
}

// The systemd unit's command with the instance name COM1, the program's path first.
std::vector<std::string> ServiceCommand() {
    const std::string unit = DocText("klv7306-monitor@.service");
    std::smatch exec;
    EXPECT_TRUE(std::regex_search(unit, exec, std::regex(R"(\nExecStart=([^\n]*))")));
    std::vector<std::string> args;
    std::istringstream words(exec[1].str());
    for (std::string word; words >> word;) {
        for (auto at = word.find("%i"); at != std::string::npos; at = word.find("%i"))
            word.replace(at, 2, "COM1");  // the instance name
        if (!args.empty() && args.back() == "--listen") word = std::to_string(FreePort());
        args.push_back(word);
    }
    return args;
}

TEST(Docs, TelegrafSnippetRunsAndWritesLineProtocol) {
    std::vector<std::string> args = TelegrafCommand();
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[0].substr(args[0].rfind('/') + 1), "klv7306");
    EXPECT_NE(DocText("telegraf-klv7306.conf").find("data_format = \"influx\""), std::string::npos);

    TempWorkDir dir;
    setenv("KLV7306_PORTS_DIR", dir.Path().c_str(), 1);
    sim::Options options;
    options.link = (dir.Path() / "COM1").string();
    sim::Simulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    args.erase(args.begin());  // the installed path stands for the built tool
    args.insert(args.end(), {"--samples", "1"});
    ToolResult tool = RunTool(args);
    unsetenv("KLV7306_PORTS_DIR");
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    std::istringstream lines(tool.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(ParseLine(line)) << line;
    EXPECT_EQ(count, 10);
}

TEST(Docs, ServiceUnitOptionsParse) {
    TempWorkDir dir;
    std::vector<std::string> args = ServiceCommand();
    ASSERT_GE(args.size(), 2u);
    args.erase(args.begin());
    // Every option before --help is checked; wrong ones end with status 2.
    args.push_back("--help");
    ToolResult tool = RunTool(args);
    EXPECT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_NE(DocText("klv7306-monitor@.service").find("SupplementaryGroups=dialout"),
              std::string::npos);
}

// Telegraf's run never ends by itself: a full store starts a new one.
TEST(Docs, TelegrafSnippetStreamsPastAFullStore) {
    std::vector<std::string> args = TelegrafCommand();
    ASSERT_GE(args.size(), 2u);
    ASSERT_EQ(args[1], "monitor");
    args.erase(args.begin(), args.begin() + 2);
    MonitorRig rig(args);
    rig.line.responder = InstrumentResponder({});
    CTarvikDoc& doc = rig.session->Doc();
    doc.SetTimeStamp(0, static_cast<std::int32_t>(rig.clock.now));  // the same day
    doc.SetSampleCount(CTarvikDoc::kLastSlot - 1);
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.RunSamples(4)) << rig.err.Text();
    EXPECT_TRUE(rig.Step());
    EXPECT_LT(doc.SampleCount(), 4);
    EXPECT_EQ(rig.out.Lines().size(), 40u);  // ten channels, four samples
    EXPECT_EQ(rig.err.Text().find("E! "), std::string::npos) << rig.err.Text();
}

// A service killed outright (kill -9, a power cut) starts again by itself:
// the journal it left goes into that day's files first.
TEST(Docs, ServiceUnitResumesAfterAKill) {
    TempWorkDir dir;
    ScopedTimeZone tz("UTC");
    ScopedEnv ports("KLV7306_PORTS_DIR", dir.Path().c_str());
    sim::Options options;
    options.link = (dir.Path() / "COM1").string();
    sim::Simulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    std::vector<std::string> args = ServiceCommand();
    ASSERT_GE(args.size(), 2u);
    args.erase(args.begin());

    RunningTool killed(args);
    for (int i = 0; i < 200 && killed.OutputSoFar().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_FALSE(killed.OutputSoFar().empty());
    kill(killed.Pid(), SIGKILL);
    killed.Wait();
    ASSERT_TRUE(std::filesystem::exists("COM1.kr.journal"));

    args.insert(args.end(), {"--samples", "1"});
    ToolResult again = RunTool(args);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("Journal COM1.kr.journal of an interrupted run: 1 samples"),
              std::string::npos)
        << again.err;
    const std::string day = StoreRotation::LocalDay(static_cast<std::int32_t>(std::time(nullptr)));
    for (const char* suffix : {"", "-2"})
        for (const char* ext : {".kr", ".csv"}) {
            const std::string name = "COM1-" + day + suffix + ext;
            EXPECT_TRUE(std::filesystem::exists(name)) << name << "\n" << again.err;
        }
    EXPECT_FALSE(std::filesystem::exists("COM1.kr.journal"));
}

}  // namespace
