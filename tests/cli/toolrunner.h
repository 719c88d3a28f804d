#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The klv7306 tool run as a user runs it: a separate process in the current
// directory with standard input from /dev/null, standard output and error
// caught in files.
struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolResult RunTool(const std::vector<std::string>& args);
// Another program of the build the same way (tarvik --render).
ToolResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args);
// The same as another user; needs root.
ToolResult RunToolAs(uid_t user, gid_t group, const std::vector<std::string>& args);

// The same, started in the background; Wait collects it.
class RunningTool {
public:
    // With asUser set (uid, gid), the tool runs as that user (the test runs as root).
    explicit RunningTool(const std::vector<std::string>& args, const uid_t* asUser = nullptr,
                         gid_t asGroup = 0);
    RunningTool(std::filesystem::path program, const std::vector<std::string>& args);
    ToolResult Wait();
    // What the tool has written to standard output so far.
    std::string OutputSoFar() const;
    // And to standard error.
    std::string ErrorSoFar() const;
    pid_t Pid() const { return pid_; }

private:
    void Start(const std::vector<std::string>& args, const uid_t* asUser, gid_t asGroup);

    pid_t pid_ = -1;
    std::filesystem::path program_ = KLV7306_TOOL;
    std::filesystem::path copyFolder_;  // of the copy another user runs, removed at Wait
    std::filesystem::path out_;
    std::filesystem::path err_;
};

std::string ReadText(const std::filesystem::path& path);
