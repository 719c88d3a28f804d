/*
 * Checks on a real folder what ReplaceFileAtomically leaves behind after success and after
 * failure: content, permission bits, symbolic links, the message returned and the number of folder
 * entries. Write makes the call under test, and entry counts show up any leftover temporary file.
 * Refusals that depend on ownership need a second user, so that test runs the call in a forked
 * child which gives up root, and reads its message back through a pipe.
 */
#include "atomicfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Counts direct children only; the iterator leaves out "." and "..".
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// GoogleTest builds a new fixture for each test, so entry counts never include another test's
// files.
class ReplaceFileAtomicallyTest : public ::testing::Test {
protected:
    TempWorkDir work;
};

TEST_F(ReplaceFileAtomicallyTest, NewFileTakesUmaskAndOldFileKeepsItsBits) {
    // The umask belongs to the whole process. Fixing it at 022 makes the expected mode independent
    // of the caller's shell: 0666 less 022 is 0644.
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
    // new.txt and kept.txt; a temporary file left behind would make three.
    EXPECT_EQ(EntriesIn(work.Path()), 2u);
}

TEST_F(ReplaceFileAtomicallyTest, SymlinkKeepsPointingAtReplacedTarget) {
    fs::create_directory(work.Path() / "data");
    const fs::path target = work.Path() / "data" / "real.csv";
    WriteFileBytes(target, BytesOf("old"));
    fs::create_symlink(target, work.Path() / "link.csv");
    ASSERT_TRUE(Write(work.Path() / "link.csv", "new").ok);
    // A rename onto the link's own name would turn it into a regular file, so the link has to be
    // followed first.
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
    // A regular file stands where a folder is needed, hence ENOTDIR in the expected message.
    const FileResult noFolder = Write(plain / "file.kr", "data");
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.message,
              (plain / "file.kr").string() + ": " + std::generic_category().message(ENOTDIR));
    EXPECT_EQ(ReadFileBytes(plain), BytesOf("x"));
    EXPECT_EQ(EntriesIn(work.Path()), 2u);
}

// ReplaceFileAtomically as another user than the owner of the folder and
// the file (as root: "nobody"), in a child; its message, or "" on success.
std::string WriteAsAnotherUser(const fs::path& path, const std::string& text) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        constexpr uid_t kNobody = 65534;
        close(ends[0]);
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(10);
        const FileResult result = Write(path, text);
        const std::string message = result.ok ? "" : result.message;
        const ssize_t sent = write(ends[1], message.data(), message.size());
        // _exit skips destructors and exit handlers, so the child does not clean up the work
        // folder the parent still uses.
        _exit(sent == static_cast<ssize_t>(message.size()) ? 0 : 11);
    }
    // While the parent holds a write end open, read never reports end of file and the loop below
    // would hang.
    close(ends[1]);
    std::string message;
    char piece[256];
    for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;)
        message.append(piece, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    // Waiting comes after draining the pipe, so a child blocked on a full pipe cannot deadlock
    // with the parent. Status 10 means root was not given up, 11 a message not fully sent.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return message;
}

// Where the replace itself is refused the save rules' text stands; where
// the file layer fails otherwise the message names the file. Either way
// the old file stays and no temporary file is left.
TEST_F(ReplaceFileAtomicallyTest, FailuresNameTheFileOrSayTheReplaceWasRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user on its files";
    // The other user must be able to pass through this folder to reach the two below.
    fs::permissions(work.Path(), fs::perms(0755));
    const fs::path closed = work.Path() / "closed";  // refuses new files to others
    const fs::path sticky = work.Path() / "sticky";  // new files yes, replacing others' no
    fs::create_directory(closed);
    fs::create_directory(sticky);
    fs::permissions(closed, fs::perms(0755));
    // With the sticky bit anyone may create a file here, but only the owner of a file or of the
    // folder may rename over it. The temporary file can be made and the final step fails.
    fs::permissions(sticky, fs::perms(01777));
    for (const fs::path& old : {closed / "old.csv", sticky / "old.csv"}) {
        WriteFileBytes(old, BytesOf("old"));
        fs::permissions(old, fs::perms(0666));  // writable by all: only the folder refuses
    }
    const std::string denied = std::generic_category().message(EACCES);
    struct Case {
        fs::path path;
        std::string message;
    };
    for (const Case& c : {Case{closed / "old.csv", (closed / "old.csv").string() + ": " + denied},
                          Case{closed / "new.csv", (closed / "new.csv").string() + ": " + denied},
                          Case{sticky / "old.csv", tarvik_text::kFileAccessError}}) {
        EXPECT_EQ(WriteAsAnotherUser(c.path, "new"), c.message) << c.path;
        // closed/new.csv never comes into being, so only the two old files have content to
        // compare.
        if (fs::exists(c.path)) {
            EXPECT_EQ(ReadFileBytes(c.path), BytesOf("old")) << c.path;
        }
    }
    EXPECT_EQ(EntriesIn(closed), 1u);
    EXPECT_EQ(EntriesIn(sticky), 1u) << "the temporary file is gone";
    EXPECT_FALSE(fs::exists(closed / "new.csv"));
}

}  // namespace
