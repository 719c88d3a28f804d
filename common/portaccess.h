#pragma once

#include <string>

// Why a serial device cannot be opened by this user, in the words every
// program prints on standard error, with the fix: the group that owns the
// device (dialout on Debian) and the command that adds the user to it.
struct PortAccess {
    bool allowed = true;
    std::string group;  // owning group of the device, "" when unknown
    std::string user;   // this user's login name
};

// Whether the real user may read and write the device at path.
PortAccess CheckPortAccess(const std::string& path);

// "No permission to open /dev/ttyUSB0: it belongs to the group dialout.
//  Fix: sudo usermod -aG dialout alice, then log out and in again."
std::string PortPermissionText(const std::string& path, const PortAccess& access);
