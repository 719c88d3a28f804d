#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commandline.h"
#include "commands.h"
#include "portlisting.h"
#include "portsfolder.h"

namespace {
constexpr const char* kPortsHelp =
    R"(Usage: klv7306 ports
       klv7306 ports --link COMn DEVICE

Lists the serial devices of this machine (/dev/serial/by-id/* with the
device each leads to, ttyUSB*, ttyACM*, and the ttyS* with a UART behind
them), the COM1..COM10 names of the ports folder, and whether you may open
each; for a device you may not open, the group to join and the command.

--link makes COMn a name for DEVICE (a link in $KLV7306_PORTS_DIR, default
~/.config/klv7306/ports). Prefer a name under /dev/serial/by-id: it stays
with the adapter when USB adapters are re-plugged or renumbered at boot.
)";

std::string DeviceRoot() {
    // Another folder stands for /dev in tests.
    const char* root = std::getenv("KLV7306_DEV_DIR");
    return root != nullptr && *root != '\0' ? root : "/dev";
}
}  // namespace

int RunPortsCommand(int argc, char** argv) {
    std::string comName, target;
    bool link = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kPortsHelp;
            return 0;
        }
        if (arg != "--link") throw cli::UsageError{"unknown argument '" + arg + "'"};
        if (i + 2 >= argc) throw cli::UsageError{"--link needs COMn and a device"};
        link = true;
        comName = argv[++i];
        target = argv[++i];
        if (!cli::PortIndexOf(comName))
            throw cli::UsageError{"--link: '" + comName + "' is no port name (COM1..COM10)"};
        // The link is read from the ports folder, not from here: a relative
        // target would lead nowhere from there.
        if (!target.empty()) target = std::filesystem::absolute(target).lexically_normal().string();
    }
    const std::string folder = PortsFolder();
    if (link) {
        std::string error, advice;
        if (!MakePortLink(comName, target, folder, &error, &advice)) {
            std::cerr << "klv7306 ports: " << error << '\n';
            return cli::kExitFailure;
        }
        std::cerr << advice;
        std::cout << "COM" << cli::PortIndexOf(comName).value() + 1 << " -> " << target << '\n';
        return 0;
    }
    std::cout << ListingText(ListPorts(DeviceRoot(), folder), DeviceRoot(), folder);
    return 0;
}
