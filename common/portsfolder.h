#pragma once

#include <string>

// Where "COMn" lives on this machine: the symlink COMn in the ports folder
// ($KLV7306_PORTS_DIR, else ~/.config/klv7306/ports); without such a link,
// /dev/ttyS{n-1}. "COM" is read in any case ("com1" is COM1). Any other
// name is taken as a device path as it stands.
std::string PortsFolder();
std::string ResolvePortDevice(const std::string& portName);
