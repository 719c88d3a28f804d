#include "portlisting.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "commandline.h"

namespace fs = std::filesystem;

namespace {

// A ttyS node exists for every possible UART; only those with hardware
// behind them answer an open (the others fail with EIO) and report a type.
bool UartPresent(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM || errno == EBUSY;
    serial_struct info{};
    const bool unknown = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
    ::close(fd);
    return !unknown;
}

PortEntry Entry(const std::string& name, const std::string& path, const std::string& target) {
    PortEntry entry;
    entry.name = name;
    entry.target = target;
    std::error_code ec;
    entry.exists = fs::exists(path, ec);
    if (entry.exists) entry.access = CheckPortAccess(path);
    return entry;
}

std::string Resolved(const fs::path& link) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(link, ec);
    if (!ec) return canonical.string();
    const fs::path raw = fs::read_symlink(link, ec);
    return ec ? std::string() : raw.string();
}

std::string State(const PortEntry& entry) {
    if (!entry.exists) return "missing";
    return entry.access.allowed ? "ok" : "no permission";
}

}  // namespace

PortListing ListPorts(const std::string& devRoot, const std::string& portsFolder) {
    PortListing listing;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(devRoot + "/serial/by-id", ec))
        listing.byId.push_back(
            Entry(item.path().filename().string(), item.path().string(), Resolved(item.path())));

    for (const auto& item : fs::directory_iterator(devRoot, ec)) {
        const std::string name = item.path().filename().string();
        const bool usb = name.starts_with("ttyUSB") || name.starts_with("ttyACM");
        const bool uart = name.starts_with("ttyS") && name.size() > 4 &&
                          std::isdigit(static_cast<unsigned char>(name[4]));
        if (!usb && !(uart && UartPresent(item.path().string()))) continue;
        listing.devices.push_back(Entry(item.path().string(), item.path().string(), ""));
    }
    auto byName = [](const PortEntry& a, const PortEntry& b) {
        // ttyS2 before ttyS10: by length, then by text.
        return std::make_pair(a.name.size(), a.name) < std::make_pair(b.name.size(), b.name);
    };
    std::sort(listing.byId.begin(), listing.byId.end(), byName);
    std::sort(listing.devices.begin(), listing.devices.end(), byName);

    for (int n = 1; n <= 10; ++n) {
        const std::string com = "COM" + std::to_string(n);
        const fs::path link = fs::path(portsFolder) / com;
        if (fs::is_symlink(link, ec)) {
            listing.comMap.push_back(
                Entry(com, link.string(), fs::read_symlink(link, ec).string()));
        } else {
            const std::string fallback = devRoot + "/ttyS" + std::to_string(n - 1);
            PortEntry entry = Entry(com, fallback, fallback);
            entry.linked = false;
            listing.comMap.push_back(entry);
        }
    }
    return listing;
}

std::string ListingText(const PortListing& listing, const std::string& devRoot,
                        const std::string& portsFolder) {
    std::string text =
        "Adapters by id (" + devRoot + "/serial/by-id, names that survive re-plugging):\n";
    if (listing.byId.empty()) text += "  none\n";
    for (const auto& e : listing.byId)
        text += "  " + e.name + " -> " + e.target + "  " + State(e) + "\n";
    text += "Serial devices:\n";
    if (listing.devices.empty()) text += "  none\n";
    for (const auto& e : listing.devices) text += "  " + e.name + "  " + State(e) + "\n";
    text += "Port names (" + portsFolder + "):\n";
    for (const auto& e : listing.comMap) {
        if (e.linked)
            text += "  " + e.name + " -> " + e.target + "  " + State(e) + "\n";
        else if (e.exists)
            text += "  " + e.name + "    " + e.target + " (no link)  " + State(e) + "\n";
    }

    // The fix for each device this user may not open, once.
    std::set<std::string> told;
    for (const auto* group : {&listing.byId, &listing.devices, &listing.comMap})
        for (const auto& e : *group) {
            if (!e.exists || e.access.allowed) continue;
            const std::string fix =
                PortPermissionText(e.target.empty() ? e.name : e.target, e.access);
            if (told.insert(fix).second) text += fix + "\n";
        }
    return text;
}

bool MakePortLink(const std::string& comName, const std::string& target,
                  const std::string& portsFolder, std::string* error, std::string* advice) {
    const auto index = cli::PortIndexOf(comName);
    if (!index) {
        *error = "'" + comName + "' is no port name (COM1..COM10)";
        return false;
    }
    std::error_code ec;
    if (!fs::exists(target, ec))
        *advice = target + " does not exist now; the link is made anyway.\n";
    if (target.find("/serial/by-id/") == std::string::npos)
        *advice += "A name under /dev/serial/by-id survives re-plugging; " + target +
                   " may name another adapter after the next boot.\n";
    const fs::path link = fs::path(portsFolder) / ("COM" + std::to_string(*index + 1));
    fs::create_directories(portsFolder, ec);
    if (fs::exists(fs::symlink_status(link, ec)) && !fs::is_symlink(link, ec)) {
        *error = link.string() + " exists and is not a link";
        return false;
    }
    // Made beside it and renamed over it: never a moment without the name.
    const fs::path temporary = link.string() + ".new" + std::to_string(::getpid());
    fs::remove(temporary, ec);
    fs::create_symlink(target, temporary, ec);
    if (!ec) fs::rename(temporary, link, ec);
    if (ec) {
        *error = "cannot make " + link.string() + ": " + ec.message();
        std::error_code ignored;  // the reason above is the one to tell
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}
