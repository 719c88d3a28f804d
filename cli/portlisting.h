#pragma once

#include <string>
#include <vector>

#include "portaccess.h"

// What `klv7306 ports` shows: the serial devices of the machine and the
// COMn names of the ports folder, each with whether this user may open it.
struct PortEntry {
    std::string name;    // by-id name, device path or "COMn"
    std::string target;  // where a link leads (resolved), "" for a device itself
    bool exists = false;
    bool linked = true;  // a COMn without a link falls back to /dev/ttyS{n-1}
    PortAccess access;
};

struct PortListing {
    std::vector<PortEntry> byId;     // <dev>/serial/by-id/*
    std::vector<PortEntry> devices;  // ttyUSB*, ttyACM*, and ttyS* that have a UART
    std::vector<PortEntry> comMap;   // COM1..COM10
};

// devRoot is /dev (another folder in tests), portsFolder as PortsFolder().
PortListing ListPorts(const std::string& devRoot, const std::string& portsFolder);
std::string ListingText(const PortListing& listing, const std::string& devRoot,
                        const std::string& portsFolder);

// `ports --link COMn TARGET`: makes or replaces the link COMn in the ports
// folder in one step. False with the reason; *advice gets a hint (a target
// outside serial/by-id changes its name when adapters are re-plugged).
bool MakePortLink(const std::string& comName, const std::string& target,
                  const std::string& portsFolder, std::string* error, std::string* advice);
