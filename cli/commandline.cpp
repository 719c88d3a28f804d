#include "commandline.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "lineprotocol.h"
#include "speedlist.h"

namespace cli {
namespace {

// What tells files apart: device and inode of an existing file; for one not
// there yet, those of its folder and its name (or, without a folder either,
// the absolute path as written).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(std::string path) {
    namespace fs = std::filesystem;
    // A link to a file not made yet is followed by hand: writing through it
    // creates its target.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0) return {status.st_dev, status.st_ino, {}};
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = (fs::path(path).parent_path() / target).string();
    }
    const fs::path absolute = fs::absolute(path).lexically_normal();
    struct stat folder {};
    if (stat(absolute.parent_path().c_str(), &folder) == 0)
        return {folder.st_dev, folder.st_ino, absolute.filename().string()};
    return {0, 0, absolute.string()};
}

}  // namespace

std::optional<int> PortIndexOf(const std::string& port) {
    std::string upper = port;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < kPortCount; ++i)
        if (upper == "COM" + std::to_string(i + 1)) return i;
    return std::nullopt;
}

int SpeedIndexOf(const std::string& rate) {
    if (const int index = SpeedIndexOfText(rate); index >= 0) return index;
    std::string list;
    for (auto text : kSpeedTexts) list += (list.empty() ? "" : ", ") + std::string(text);
    throw UsageError{"--speed: " + rate + " is not a line speed of the instrument (" + list + ")"};
}

OutputFormat ParseOutputFormat(const std::string& text) {
    if (text == "text") return OutputFormat::Text;
    if (text == "influx") return OutputFormat::Influx;
    throw UsageError{"--format: expected text or influx, got '" + text + "'"};
}

std::string DeviceTag(const std::string& name, const std::string& port) {
    const std::string tag = name.empty() ? port : name;
    if (auto problem = line_protocol::TagValueProblem(tag); !problem.empty())
        throw UsageError{(name.empty() ? "the port name as the device tag " : "--name ") + problem};
    return tag;
}

void RefuseSameFile(const std::vector<NamedPath>& paths) {
    std::vector<FileIdentity> seen(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].path.empty()) continue;
        seen[i] = IdentityOf(paths[i].path);
        for (std::size_t j = 0; j < i; ++j)
            if (!paths[j].path.empty() && seen[j] == seen[i])
                throw UsageError{paths[j].what + " and " + paths[i].what +
                                 " name the same file ('" + paths[j].path + "', '" + paths[i].path +
                                 "')"};
    }
}

}  // namespace cli
