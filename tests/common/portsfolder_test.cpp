#include "portsfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "comport.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

// Points $KLV7306_PORTS_DIR at a fresh folder for one test.
class PortsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("KLV7306_PORTS_DIR")) saved_ = old;
        hadSaved_ = std::getenv("KLV7306_PORTS_DIR") != nullptr;
        setenv("KLV7306_PORTS_DIR", dir_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (hadSaved_)
            setenv("KLV7306_PORTS_DIR", saved_.c_str(), 1);
        else
            unsetenv("KLV7306_PORTS_DIR");
    }
    TempWorkDir dir_;
    std::string saved_;
    bool hadSaved_ = false;
};

TEST_F(PortsFolderTest, ComNamesGoThroughTheFolderOtherNamesStand) {
    fs::create_symlink("/dev/null", dir_.Path() / "COM3");
    EXPECT_EQ(PortsFolder(), dir_.Path().string());
    EXPECT_EQ(ResolvePortDevice("COM3"), (dir_.Path() / "COM3").string());
    EXPECT_EQ(ResolvePortDevice("COM1"), "/dev/ttyS0");
    EXPECT_EQ(ResolvePortDevice("COM10"), "/dev/ttyS9");
    EXPECT_EQ(ResolvePortDevice("/dev/ttyUSB0"), "/dev/ttyUSB0");
    // A damaged settings file can make "COM0" or "COM-4": no file may be meant.
    EXPECT_EQ(ResolvePortDevice("COM0"), "");
    EXPECT_EQ(ResolvePortDevice("COM-4"), "");
    EXPECT_EQ(ResolvePortDevice("COM"), "");
}

TEST_F(PortsFolderTest, DefaultFolderIsInTheUsersConfig) {
    unsetenv("KLV7306_PORTS_DIR");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(PortsFolder(), home + "/.config/klv7306/ports");
    }
    EXPECT_NE(PortsFolder().find("/.config/klv7306/ports"), std::string::npos);
}

TEST(PortName, IndexPlusOne) {
    EXPECT_EQ(CComPort::PortName(0), "COM1");
    EXPECT_EQ(CComPort::PortName(2), "COM3");
    EXPECT_EQ(CComPort::PortName(9), "COM10");
}

}  // namespace
