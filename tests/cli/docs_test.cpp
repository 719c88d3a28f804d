// The examples in docs/ run as written: the Telegraf snippet's command line
// on the simulator, and the systemd unit's options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "lineparser.h"
#include "simulator.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace {

std::string DocText(const char* name) {
    std::ifstream in(std::string(KLV_SOURCE_DIR) + "/docs/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Docs, TelegrafSnippetRunsAndWritesLineProtocol) {
    const std::string conf = DocText("telegraf-klv7306.conf");
    std::smatch array;
    ASSERT_TRUE(std::regex_search(conf, array, std::regex(R"(\n\s*command\s*=\s*\[([^\]]*)\])")));
    std::vector<std::string> args;
    const std::string items = array[1];
    const std::regex quoted("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(items.begin(), items.end(), quoted);
         it != std::sregex_iterator(); ++it)
        args.push_back((*it)[1]);
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[0].substr(args[0].rfind('/') + 1), "klv7306");
    EXPECT_NE(conf.find("data_format = \"influx\""), std::string::npos);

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
    const std::string unit = DocText("klv7306-monitor@.service");
    std::smatch exec;
    ASSERT_TRUE(std::regex_search(unit, exec, std::regex(R"(\nExecStart=(\S+) ([^\n]*))")));
    std::vector<std::string> args;
    std::istringstream words(exec[2].str());
    for (std::string word; words >> word;) {
        for (auto at = word.find("%i"); at != std::string::npos; at = word.find("%i"))
            word.replace(at, 2, "COM1");  // the instance name
        args.push_back(word);
    }
    // Every option before --help is checked; wrong ones end with status 2.
    args.push_back("--help");
    ToolResult tool = RunTool(args);
    EXPECT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_NE(unit.find("SupplementaryGroups=dialout"), std::string::npos);
}

}  // namespace
