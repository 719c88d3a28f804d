#include "atomicfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tarviktexts.h"
#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

FileResult Write(const fs::path& path, const std::string& text) {
    return ReplaceFileAtomically(path.string(), text.data(), text.size());
}

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class ReplaceFileAtomicallyTest : public ::testing::Test {
protected:
    TempWorkDir work;
};

TEST_F(ReplaceFileAtomicallyTest, NewFileTakesUmaskAndOldFileKeepsItsBits) {
    const mode_t previous = umask(022);
    ASSERT_TRUE(Write("new.txt", "first").ok);  // a bare name lands in the working folder
    umask(previous);
    EXPECT_EQ(fs::status(work.Path() / "new.txt").permissions(), fs::perms(0644));

    const fs::path kept = work.Path() / "kept.txt";
    WriteFileBytes(kept, BytesOf("old content"));
    fs::permissions(kept, fs::perms(0640));
    ASSERT_TRUE(Write(kept, "new").ok);
    EXPECT_EQ(ReadFileBytes(kept), BytesOf("new"));
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0640));
    EXPECT_EQ(EntriesIn(work.Path()), 2u);
}

TEST_F(ReplaceFileAtomicallyTest, SymlinkKeepsPointingAtReplacedTarget) {
    fs::create_directory(work.Path() / "data");
    const fs::path target = work.Path() / "data" / "real.csv";
    WriteFileBytes(target, BytesOf("old"));
    fs::create_symlink(target, work.Path() / "link.csv");
    ASSERT_TRUE(Write(work.Path() / "link.csv", "new").ok);
    EXPECT_TRUE(fs::is_symlink(work.Path() / "link.csv"));
    EXPECT_EQ(ReadFileBytes(target), BytesOf("new"));

    // A link whose file is not there yet: the file is made where it points.
    fs::create_symlink("data/later.csv", work.Path() / "dangling.csv");
    ASSERT_TRUE(Write(work.Path() / "dangling.csv", "made").ok);
    EXPECT_TRUE(fs::is_symlink(work.Path() / "dangling.csv"));
    EXPECT_EQ(ReadFileBytes(work.Path() / "data" / "later.csv"), BytesOf("made"));
}

TEST_F(ReplaceFileAtomicallyTest, FailuresChangeNothing) {
    const fs::path folder = work.Path() / "folder.kr";
    fs::create_directory(folder);
    WriteFileBytes(folder / "inside", BytesOf("x"));
    const FileResult notAFile = Write(folder, "data");
    EXPECT_FALSE(notAFile.ok);
    EXPECT_EQ(notAFile.message, tarvik_text::kFileAccessError);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(EntriesIn(folder), 1u);

    const fs::path plain = work.Path() / "plain";
    WriteFileBytes(plain, BytesOf("x"));
    const FileResult noFolder = Write(plain / "file.kr", "data");
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.message,
              (plain / "file.kr").string() + ": " + std::generic_category().message(ENOTDIR));
    EXPECT_EQ(ReadFileBytes(plain), BytesOf("x"));
    EXPECT_EQ(EntriesIn(work.Path()), 2u);
}

}  // namespace
