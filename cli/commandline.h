#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fileresult.h"
#include "optiontable.h"
#include "optionvalues.h"

// Argument helpers shared by the commands of the klv7306 tool.
namespace cli {

// "COM1".."COM10" in any case gives 0..9; anything else is no port index.
std::optional<int> PortIndexOf(const std::string& port);
// A line speed in bit/s from the speed list ("9600") to its index.
int SpeedIndexOf(const std::string& rate);

// --format: the tool's own text (or file) or InfluxDB line protocol.
enum class OutputFormat { Text, Influx };
OutputFormat ParseOutputFormat(const std::string& text);
// The device tag of the line protocol: --name when given, else the port as
// the user wrote it; throws when it cannot be a tag value.
std::string DeviceTag(const std::string& name, const std::string& port);

// A file a command names, and how the user named it ("--kr", "IN.kr").
struct NamedPath {
    std::string what;
    std::string path;  // empty: not given
};
// Throws when two of the paths given name one file: the same device and
// inode, however spelt and through any links; for files not there yet, the
// same name in the same folder. A command must not write over its own input
// or journal.
void RefuseSameFile(const std::vector<NamedPath>& paths);

}  // namespace cli
