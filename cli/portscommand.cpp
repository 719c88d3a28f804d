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

struct PortsOptions {
    std::string comName;
    std::string target;
    bool link = false;
    bool help = false;
};

using Value = const std::string&;

void TakeLink(PortsOptions& o, Value comName, Value target) {
    if (!cli::PortIndexOf(comName))
        throw cli::UsageError{"--link: '" + comName + "' is no port name (COM1..COM10)"};
    if (target.empty()) throw cli::UsageError{"--link " + comName + ": the device is empty"};
    o.link = true;
    o.comName = comName;
    // The link is read from the ports folder, not from here: a relative
    // target would lead nowhere from there.
    o.target = std::filesystem::absolute(target).lexically_normal().string();
}

constexpr cli::OptionEntry<PortsOptions> kPortsOptions[] = {
    cli::kHelpEntry<PortsOptions>,
    {"--link", "", false, nullptr, false, TakeLink, "COMn and a device"},
};

PortsOptions ParsePortsArguments(int argc, char** argv) {
    PortsOptions o;
    cli::ReadOptions<PortsOptions>(argc, argv, kPortsOptions, o);
    return o;
}
}  // namespace

int RunPortsCommand(int argc, char** argv) {
    const PortsOptions o = ParsePortsArguments(argc, argv);
    if (cli::ShowHelp(o.help, kPortsHelp)) return 0;
    const std::string& comName = o.comName;
    const std::string& target = o.target;
    const std::string folder = PortsFolder();
    if (o.link) {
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
