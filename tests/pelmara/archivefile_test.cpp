#include "archivefile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "archivehelpers.h"

namespace {

namespace fs = std::filesystem;

TEST(ArchiveFile, HeadersAreWindows1251WithoutAZeroByte) {
    const std::string ten = ArchiveFile::Header(ArchiveDevice::Klv7306);
    ASSERT_EQ(ten.size(), 99u);
    EXPECT_EQ(static_cast<unsigned char>(ten[0]), 0xB9);                // №
    EXPECT_EQ(ten.substr(1, 2), " \xC7");                               // " З"
    EXPECT_EQ(ten.substr(ten.size() - 9), "\xCA\xE0\xED\xE0\xEB 10;");  // "Канал 10;"

    const std::string eight = ArchiveFile::Header(ArchiveDevice::Klv7306_8);
    EXPECT_EQ(eight, ten.substr(0, 81));
    EXPECT_EQ(eight.substr(eight.size() - 8), ";\xCA\xE0\xED\xE0\xEB 8");  // none after it
}

TEST(ArchiveFile, CreateEmptiesAndAppendAddsWithoutCreating) {
    TempWorkDir work;
    WriteFileBytes("out.csv", std::vector<std::uint8_t>(500, 'x'));
    for (const FileResult& result : {ArchiveFile::Create("out.csv", ArchiveDevice::Klv7306_8),
                                     ArchiveFile::AppendLine("out.csv", "\n1;a;"),
                                     ArchiveFile::AppendLine("out.csv", "\n2;b;")})
        ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(FileText("out.csv"), ArchiveFile::Header(ArchiveDevice::Klv7306_8) + "\n1;a;\n2;b;");

    const FileResult gone = ArchiveFile::AppendLine("gone.csv", "\n1;");
    EXPECT_FALSE(gone.ok);
    EXPECT_FALSE(fs::exists("gone.csv"));
    EXPECT_FALSE(gone.message.empty());

    const FileResult noFolder = ArchiveFile::Create("no/such/folder.csv", ArchiveDevice::Klv7306);
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.message, "No such file or directory");
}

TEST(ArchiveFile, CanWriteChecksWithoutTouchingTheFile) {
    TempWorkDir work;
    WriteFileBytes("kept.csv", {'a', 'b'});
    fs::create_directory("folder");
    EXPECT_TRUE(ArchiveFile::CanWrite("kept.csv").ok);
    EXPECT_EQ(FileText("kept.csv"), "ab");
    EXPECT_TRUE(ArchiveFile::CanWrite("new.csv").ok);
    EXPECT_TRUE(ArchiveFile::CanWrite((work.Path() / "folder" / "new.csv").string()).ok);
    EXPECT_FALSE(fs::exists("new.csv"));
    EXPECT_EQ(ArchiveFile::CanWrite("folder").message, "Is a directory");
    EXPECT_FALSE(ArchiveFile::CanWrite("missing/new.csv").ok);
}

// A full disk or a size limit that cuts a line short: the file keeps whole
// lines only, and the append says it failed.
TEST(ArchiveFile, AppendCutShortLeavesWholeLinesOnly) {
    TempWorkDir work;
    ASSERT_TRUE(ArchiveFile::Create("out.csv", ArchiveDevice::Klv7306).ok);
    const std::string line = "\n1;10:0:0;1.1.1;1,0000;;;;;;;;;;;;";  // 34 bytes
    const auto header = static_cast<rlim_t>(ArchiveFile::Header(ArchiveDevice::Klv7306).size());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The third line crosses the limit part-way.
        const rlimit limit{header + 2 * line.size() + 10, RLIM_INFINITY};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        int appended = 0;
        while (appended < 5 && ArchiveFile::AppendLine("out.csv", line).ok) ++appended;
        _exit(appended);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(FileText("out.csv"), ArchiveFile::Header(ArchiveDevice::Klv7306) + line + line);
}

}  // namespace
