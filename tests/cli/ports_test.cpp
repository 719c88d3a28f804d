// `klv7306 ports` on a folder of fake devices and links, port names in any
// case, and the words about a device the user may not open.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "simulator.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace fs = std::filesystem;

namespace {

class PortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dev = dir.Path() / "dev";
        ports = dir.Path() / "ports";
        fs::create_directories(dev / "serial" / "by-id");
        fs::create_directories(ports);
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "tty0", "null"})
            WriteFileBytes(dev / name, {});
        fs::create_symlink("../../ttyUSB1", dev / "serial" / "by-id" / "usb-FTDI_FT232R_A1-if00");
        fs::create_symlink(dev / "serial" / "by-id" / "usb-FTDI_FT232R_A1-if00", ports / "COM3");
        fs::create_symlink(dev / "ttyUSB7", ports / "COM5");  // unplugged
        setenv("KLV7306_DEV_DIR", dev.c_str(), 1);
        setenv("KLV7306_PORTS_DIR", ports.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KLV7306_DEV_DIR");
        unsetenv("KLV7306_PORTS_DIR");
    }
    TempWorkDir dir;
    fs::path dev, ports;
};

TEST_F(PortsTest, ListsAdaptersDevicesAndPortNames) {
    ToolResult tool = RunTool({"ports"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    const std::string d = dev.string();
    EXPECT_NE(tool.out.find("  usb-FTDI_FT232R_A1-if00 -> " + d + "/ttyUSB1  ok\n"),
              std::string::npos)
        << tool.out;
    for (const char* device : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0"})
        EXPECT_NE(tool.out.find("  " + d + "/" + device + "  ok\n"), std::string::npos) << device;
    EXPECT_EQ(tool.out.find("/tty0"), std::string::npos);
    EXPECT_EQ(tool.out.find("/null"), std::string::npos);
    EXPECT_NE(tool.out.find("  COM3 -> " + d + "/serial/by-id/usb-FTDI_FT232R_A1-if00  ok\n"),
              std::string::npos);
    EXPECT_NE(tool.out.find("  COM5 -> " + d + "/ttyUSB7  missing\n"), std::string::npos);
    EXPECT_NE(tool.out.find("  COM1    " + d + "/ttyS0 (no link)  ok\n"), std::string::npos);
    EXPECT_EQ(tool.out.find("COM2"), std::string::npos);  // no link, no ttyS1
}

TEST_F(PortsTest, LinkMakesThePortNameInAnyCase) {
    const std::string byId = (dev / "serial" / "by-id" / "usb-FTDI_FT232R_A1-if00").string();
    ToolResult tool = RunTool({"ports", "--link", "com4", byId});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(fs::read_symlink(ports / "COM4"), byId);
    EXPECT_TRUE(tool.err.empty()) << tool.err;

    // Replaced in place; a name that changes between boots earns advice.
    tool = RunTool({"ports", "--link", "COM4", (dev / "ttyUSB0").string()});
    ASSERT_EQ(tool.exitCode, 0);
    EXPECT_EQ(fs::read_symlink(ports / "COM4"), dev / "ttyUSB0");
    EXPECT_NE(tool.err.find("/dev/serial/by-id survives re-plugging"), std::string::npos);

    // A name that is no port is a wrong argument; nothing is made.
    for (const char* name : {"COM11", "COM0", "tty1"})
        EXPECT_EQ(RunTool({"ports", "--link", name, byId}).exitCode, 2) << name;
    EXPECT_EQ(RunTool({"ports", "--link", "COM4"}).exitCode, 2);
    EXPECT_EQ(RunTool({"ports", "--link", "COM4", ""}).exitCode, 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(ports / "COM11")));

    // A ports folder the link cannot be made in (even by root): the
    // system's own reason.
    WriteFileBytes(dir.Path() / "plain", {'x'});
    setenv("KLV7306_PORTS_DIR", (dir.Path() / "plain" / "ports").c_str(), 1);
    tool = RunTool({"ports", "--link", "COM4", byId});
    setenv("KLV7306_PORTS_DIR", ports.c_str(), 1);
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_NE(tool.err.find("/plain/ports/COM4: Not a directory\n"), std::string::npos) << tool.err;

    // A relative target is taken from where the command runs, not from the
    // ports folder the link lives in: the link holds it absolute.
    fs::create_symlink(dev / "ttyUSB0", dir.Path() / "devlink");
    tool = RunTool({"ports", "--link", "COM4", "./devlink"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(fs::read_symlink(ports / "COM4"), dir.Path() / "devlink");
    EXPECT_TRUE(fs::exists(ports / "COM4"));

    // "com1" is COM1 for the other commands too, never a file of the working folder.
    sim::Options options;
    options.link = (ports / "COM1").string();
    options.archive.resize(1);
    sim::Simulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    tool = RunTool({"archive", "--port", "com1", "--last", "0", "--out", "a.csv"});
    EXPECT_EQ(tool.exitCode, 0) << tool.err;
}

TEST_F(PortsTest, DeviceTheUserMayNotOpenIsExplainedAlike) {
    const fs::path device = dev / "ttyUSB0";
    std::string expected;
    if (geteuid() == 0) {
        // Root may open anything: run the tool as nobody against a device of
        // the dialout group.
        const group* dialout = getgrnam("dialout");
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(dialout, nullptr);
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(chmod(device.c_str(), 0660), 0);
        fs::permissions(dir.Path(), fs::perms::all);  // nobody writes its output here
        fs::permissions(dev, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        expected = "No permission to open " + device.string() +
                   ": it belongs to the group dialout. Fix: sudo usermod -aG dialout nobody, "
                   "then log out and in again.\n";
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        ToolResult listing = RunToolAs(uid, gid, {"ports"});
        EXPECT_NE(listing.out.find(device.string() + "  no permission\n"), std::string::npos)
            << listing.out;
        EXPECT_NE(listing.out.find(expected), std::string::npos) << listing.out;
        ToolResult monitor = RunToolAs(uid, gid, {"monitor", "--port", device.string()});
        EXPECT_EQ(monitor.exitCode, 1);
        EXPECT_NE(monitor.err.find(expected), std::string::npos) << monitor.err;
        EXPECT_NE(monitor.err.find("Ошибка при обращении к " + device.string()), std::string::npos);
        // For Telegraf every line of the log carries its mark, this one too.
        ToolResult influx =
            RunToolAs(uid, gid, {"monitor", "--port", device.string(), "--format", "influx"});
        EXPECT_EQ(influx.exitCode, 1);
        EXPECT_NE(influx.err.find("E! " + expected), std::string::npos) << influx.err;
        std::istringstream lines(influx.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.starts_with("E! ") || line.starts_with("W! ") ||
                        line.starts_with("I! "))
                << line;
    } else {
        ASSERT_EQ(chmod(device.c_str(), 0), 0);
        ToolResult monitor = RunTool({"monitor", "--port", device.string()});
        EXPECT_EQ(monitor.exitCode, 1);
        EXPECT_NE(monitor.err.find("No permission to open " + device.string()), std::string::npos);
    }
}

}  // namespace
