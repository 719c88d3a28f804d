#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fileresult.h"

// Argument helpers shared by the commands of the klv7306 tool.
namespace cli {

// Exit codes: the run failed; the arguments were wrong.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown by the parsers; main prints "klv7306 <command>: <text>" and exits 2.
struct UsageError {
    std::string text;
};

// "COM1".."COM10" in any case gives 0..9; anything else is no port index.
std::optional<int> PortIndexOf(const std::string& port);
// A line speed in bit/s from the speed list ("9600") to its index.
int SpeedIndexOf(const std::string& rate);
long ParseInteger(const std::string& option, const std::string& text, long min, long max);
double ParseNumber(const std::string& option, const std::string& text);

// The option's value at argv[i + 1]; throws when there is none.
std::string OptionValue(int argc, char** argv, int& i);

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

// The line that tells of a failed file: its name, then the message (which
// may name it already).
std::string FileFailureText(const std::string& path, const FileResult& result);

}  // namespace cli
