#include "archivefile.h"

#include <gtest/gtest.h>

#include "simulatedport.h"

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
    std::string error;
    WriteFileBytes("out.csv", std::vector<std::uint8_t>(500, 'x'));
    ASSERT_TRUE(ArchiveFile::Create("out.csv", ArchiveDevice::Klv7306_8, &error)) << error;
    ASSERT_TRUE(ArchiveFile::AppendLine("out.csv", "\n1;a;", &error)) << error;
    ASSERT_TRUE(ArchiveFile::AppendLine("out.csv", "\n2;b;", &error)) << error;
    EXPECT_EQ(FileText("out.csv"), ArchiveFile::Header(ArchiveDevice::Klv7306_8) + "\n1;a;\n2;b;");

    EXPECT_FALSE(ArchiveFile::AppendLine("gone.csv", "\n1;", &error));
    EXPECT_FALSE(fs::exists("gone.csv"));
    EXPECT_FALSE(error.empty());

    EXPECT_FALSE(ArchiveFile::Create("no/such/folder.csv", ArchiveDevice::Klv7306, &error));
    EXPECT_EQ(error, "No such file or directory");
}

TEST(ArchiveFile, CanWriteChecksWithoutTouchingTheFile) {
    TempWorkDir work;
    WriteFileBytes("kept.csv", {'a', 'b'});
    fs::create_directory("folder");
    std::string error;
    EXPECT_TRUE(ArchiveFile::CanWrite("kept.csv", &error));
    EXPECT_EQ(FileText("kept.csv"), "ab");
    EXPECT_TRUE(ArchiveFile::CanWrite("new.csv", &error));
    EXPECT_TRUE(ArchiveFile::CanWrite((work.Path() / "folder" / "new.csv").string(), &error));
    EXPECT_FALSE(fs::exists("new.csv"));
    EXPECT_FALSE(ArchiveFile::CanWrite("folder", &error));
    EXPECT_FALSE(ArchiveFile::CanWrite("missing/new.csv", &error));
}

}  // namespace
