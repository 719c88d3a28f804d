#include "toolrunner.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "testsupport.h"

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    auto bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

RunningTool::RunningTool(const std::vector<std::string>& args, const uid_t* asUser, gid_t asGroup) {
    Start(args, asUser, asGroup);
}

RunningTool::RunningTool(fs::path program, const std::vector<std::string>& args)
    : program_(std::move(program)) {
    Start(args, nullptr, 0);
}

void RunningTool::Start(const std::vector<std::string>& args, const uid_t* asUser, gid_t asGroup) {
    static std::atomic<int> serial{0};
    const std::string name = ".tool" + std::to_string(serial++);
    out_ = fs::current_path() / (name + ".out");
    err_ = fs::current_path() / (name + ".err");
    if (asUser != nullptr) {
        // Another user may not be able to enter the build tree (a checkout
        // under /root, a 0700 temporary folder): it runs a copy from a
        // folder of its own that everybody may enter.
        std::string pattern = (fs::temp_directory_path() / "klv7306-tool-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        copyFolder_ = pattern;
        fs::permissions(copyFolder_, fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
        program_ = copyFolder_ / "klv7306";
        fs::copy_file(KLV7306_TOOL, program_);
    }
    pid_ = fork();
    if (pid_ == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (asUser != nullptr &&
            (setgroups(0, nullptr) != 0 || setgid(asGroup) != 0 || setuid(*asUser) != 0))
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(program_.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program_.c_str(), argv.data());
        _exit(127);
    }
}

ToolResult RunningTool::Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    if (!copyFolder_.empty()) fs::remove_all(copyFolder_);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out_), ReadText(err_)};
}

std::string RunningTool::OutputSoFar() const {
    return fs::exists(out_) ? ReadText(out_) : std::string();
}

std::string RunningTool::ErrorSoFar() const {
    return fs::exists(err_) ? ReadText(err_) : std::string();
}

ToolResult RunTool(const std::vector<std::string>& args) {
    return RunningTool(args).Wait();
}

ToolResult RunProgram(const fs::path& program, const std::vector<std::string>& args) {
    return RunningTool(program, args).Wait();
}

ToolResult RunToolAs(uid_t user, gid_t group, const std::vector<std::string>& args) {
    return RunningTool(args, &user, group).Wait();
}
