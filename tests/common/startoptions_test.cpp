#include "startoptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

StartOptions Parse(std::vector<std::string> words, bool canOpen = true) {
    static std::vector<std::string> kept;  // argv must outlive the options
    kept = std::move(words);
    kept.insert(kept.begin(), "tarvik");
    std::vector<char*> argv;
    for (std::string& word : kept) argv.push_back(word.data());
    return ParseStartOptions(static_cast<int>(argv.size()), argv.data(), canOpen);
}

std::vector<std::string> Rest(const StartOptions& options) {
    std::vector<std::string> rest;
    for (int i = 0; i < options.restCount; ++i)
        rest.emplace_back(options.rest[static_cast<std::size_t>(i)]);
    return rest;
}

TEST(StartOptions, OursAreTakenAndTheRestIsLeftForTheApplication) {
    ScopedEnv data("XDG_DATA_HOME", "/data");
    struct Case {
        std::vector<std::string> words;
        StartOptions::Action action;
        std::string workFolder;
        std::vector<std::string> rest;
    };
    const Case cases[] = {
        {{}, StartOptions::Action::Run, "", {"tarvik"}},
        {{"day.kr"}, StartOptions::Action::Run, "", {"tarvik", "day.kr"}},
        {{"-style", "fusion", "day.kr"},
         StartOptions::Action::Run,
         "",
         {"tarvik", "-style", "fusion", "day.kr"}},
        {{"--user-workdir", "day.kr"},
         StartOptions::Action::Run,
         "/data/klv7306",
         {"tarvik", "day.kr"}},
        {{"--workdir", "/lab"}, StartOptions::Action::Run, "/lab", {"tarvik"}},
        {{"--version"}, StartOptions::Action::Version, "", {"tarvik"}},
        {{"--help", "--user-workdir"}, StartOptions::Action::Help, "/data/klv7306", {"tarvik"}},
        {{"--workdir"}, StartOptions::Action::Refuse, "", {"tarvik"}},
        {{"--frobnicate"}, StartOptions::Action::Refuse, "", {"tarvik"}},
    };
    for (const Case& c : cases) {
        const StartOptions options = Parse(c.words);
        const std::string what = ::testing::PrintToString(c.words);
        EXPECT_EQ(options.action, c.action) << what;
        if (c.action == StartOptions::Action::Refuse) continue;
        EXPECT_EQ(options.workFolder, c.workFolder) << what;
        EXPECT_EQ(options.perUserFolder, !c.workFolder.empty()) << what;
        EXPECT_EQ(Rest(options), c.rest) << what;
        EXPECT_EQ(options.rest.back(), nullptr) << what;
    }
}

TEST(StartOptions, OpenIsTarviksAndNamesTheFileAsTheStartingFolderSawIt) {
    TempWorkDir dir;
    const StartOptions options = Parse({"--user-workdir", "--open", "day.kr"});
    EXPECT_EQ(options.openFile, (dir.Path() / "day.kr").string());
    // The menu entry's "--open %f" without a file.
    const StartOptions bare = Parse({"--user-workdir", "--open"});
    EXPECT_EQ(bare.action, StartOptions::Action::Run);
    EXPECT_EQ(bare.openFile, "");
    EXPECT_EQ(Parse({"--open", "day.kr"}, false).action, StartOptions::Action::Refuse);
}

TEST(StartOptions, ThePerUserFolderFollowsXdgDataHomeElseHome) {
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/lab");
        EXPECT_EQ(PerUserWorkFolder(), "/home/lab/.local/share/klv7306");
    }
    ScopedEnv relative("XDG_DATA_HOME", "relative/ignored");  // the XDG rule: absolute only
    ScopedEnv home("HOME", "/home/lab");
    EXPECT_EQ(PerUserWorkFolder(), "/home/lab/.local/share/klv7306");
}

TEST(StartOptions, PrepareEntersTheFolderCreatingItAndSaysWhenItCannotBeWritten) {
    TempWorkDir dir;
    StartOptions options = Parse({"--workdir", (dir.Path() / "new/klv7306").string()});
    EXPECT_EQ(PrepareStart(options, "tarvik", "3.0", "usage"), -1);
    EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "new/klv7306");
    EXPECT_EQ(options.folderProblem, "");

    // A folder that cannot be made (a file stands in its way, even for root):
    // the program runs on in the folder it was in, and says why.
    WriteFileBytes(dir.Path() / "blocked", {});
    StartOptions blocked = Parse({"--workdir", (dir.Path() / "blocked/klv7306").string()});
    EXPECT_EQ(PrepareStart(blocked, "tarvik", "3.0", "usage"), -1);
    EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "new/klv7306");
    EXPECT_NE(blocked.folderProblem.find("blocked/klv7306"), std::string::npos)
        << blocked.folderProblem;
}

TEST(StartOptions, PrepareAnswersHelpVersionAndWrongOptionsWithTheirExitCodes) {
    StartOptions help = Parse({"--help"});
    StartOptions version = Parse({"--version"});
    StartOptions wrong = Parse({"--frobnicate"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(PrepareStart(help, "tarvik", "3.0", "the usage\n"), 0);
    EXPECT_EQ(PrepareStart(version, "tarvik", "3.0", "the usage\n"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "the usage\ntarvik 3.0\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrepareStart(wrong, "tarvik", "3.0", "the usage\n"), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--frobnicate"), std::string::npos);
}

}  // namespace
