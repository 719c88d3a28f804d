#include "portaccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

PortAccess CheckPortAccess(const std::string& path) {
    PortAccess access;
    access.allowed = ::access(path.c_str(), R_OK | W_OK) == 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        if (const group* g = ::getgrgid(st.st_gid); g != nullptr && g->gr_name != nullptr)
            access.group = g->gr_name;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr)
        access.user = pw->pw_name;
    else
        access.user = "$USER";
    return access;
}

std::string PortPermissionText(const std::string& path, const PortAccess& access) {
    // A device owned by root's group cannot be fixed by a group; say so plainly.
    if (access.group.empty() || access.group == "root")
        return "No permission to open " + path +
               ". Ask the administrator for read and write access to it.";
    return "No permission to open " + path + ": it belongs to the group " + access.group +
           ". Fix: sudo usermod -aG " + access.group + " " + access.user +
           ", then log out and in again.";
}
