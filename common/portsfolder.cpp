#include "portsfolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// "COM" in any case: users of the original platform type "com1".
bool StartsWithCom(const std::string& name) {
    return name.size() >= 3 && (name[0] == 'C' || name[0] == 'c') &&
           (name[1] == 'O' || name[1] == 'o') && (name[2] == 'M' || name[2] == 'm');
}

// The n of "COMn" (n >= 1, digits only), or 0 when the name is not one.
long ComNumber(const std::string& name) {
    if (name.size() < 4 || !StartsWithCom(name)) return 0;
    if (name[3] == '0') return 0;
    long n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 100000) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/";
}

}  // namespace

std::string PortsFolder() {
    if (const char* dir = std::getenv("KLV7306_PORTS_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    return HomeFolder() + "/.config/klv7306/ports";
}

std::string ResolvePortDevice(const std::string& portName) {
    const long n = ComNumber(portName);
    if (n == 0) {
        // "COM" followed by anything else (from a damaged settings file, say)
        // names no port; it must not turn into a file of the working folder.
        if (StartsWithCom(portName)) return std::string();
        return portName;
    }
    const std::string link = PortsFolder() + "/COM" + std::to_string(n);
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) return link;
    return "/dev/ttyS" + std::to_string(n - 1);
}
