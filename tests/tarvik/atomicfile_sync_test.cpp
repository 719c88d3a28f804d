// The order in which a replaced file reaches the disk. fsync() and rename()
// are taken over for this test program alone: each call is noted (with the
// path behind the descriptor) and then made as usual.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

std::string PathOf(int fd) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

}  // namespace

extern "C" int fsync(int fd) {
    Calls().push_back("sync " + PathOf(fd));
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    Calls().push_back("rename " + fs::path(from).filename().string() + " " +
                      fs::absolute(to).string());
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

namespace {

// The new bytes on the disk before their name replaces the old file, and
// the folder after it: a caller may then delete what the file stands for
// (a run's journal) and a power cut still finds the whole new file.
TEST(ReplaceFileSyncTest, TheFileThenItsNameReachTheDiskBeforeTheCallReturns) {
    TempWorkDir work;
    const fs::path target = fs::canonical(work.Path()) / "day.csv";
    WriteFileBytes(target, {'o', 'l', 'd'});
    Calls().clear();
    const std::string text = "new content";
    ASSERT_TRUE(ReplaceFileAtomically(target.string(), text.data(), text.size()).ok);

    ASSERT_EQ(Calls().size(), 3u) << ::testing::PrintToString(Calls());
    const std::string temporary = Calls()[0].substr(5);
    EXPECT_EQ(fs::path(temporary).parent_path(), target.parent_path()) << Calls()[0];
    EXPECT_TRUE(Calls()[0].starts_with("sync ") && temporary.find(".day.csv.") != std::string::npos)
        << Calls()[0];
    EXPECT_EQ(Calls()[1],
              "rename " + fs::path(temporary).filename().string() + " " + target.string());
    EXPECT_EQ(Calls()[2], "sync " + target.parent_path().string());
}

}  // namespace
