#include "portsfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "comport.h"
#include "serialfixtures.h"

namespace {

class PortsFolderTest : public ::testing::Test {
protected:
    ScopedPortsFolder dir_;
};

TEST_F(PortsFolderTest, ComNamesGoThroughTheFolderOtherNamesStand) {
    dir_.Link("COM3", "/dev/null");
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
    const ScopedEnv noFolder("KLV7306_PORTS_DIR", nullptr);
    const ScopedEnv home("HOME", "/home/lab");
    const std::string folder = PortsFolder();
    EXPECT_EQ(folder, "/home/lab/.config/klv7306/ports");
}

TEST(PortName, IndexPlusOne) {
    EXPECT_EQ(CComPort::PortName(0), "COM1");
    EXPECT_EQ(CComPort::PortName(2), "COM3");
    EXPECT_EQ(CComPort::PortName(9), "COM10");
}

}  // namespace
