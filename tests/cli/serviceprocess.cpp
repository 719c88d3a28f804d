#include "serviceprocess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

bool ServiceProcess::Start(const std::string& program, const std::vector<std::string>& args,
                           const std::string& logPath, const std::function<bool()>& ready,
                           std::string* why) {
    pid_ = fork();
    if (pid_ == 0) {
        FILE* out = std::freopen(logPath.c_str(), "w", stdout);
        if (out != nullptr) dup2(fileno(out), 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::ifstream in(logPath);
    *why = program + " did not answer: " + std::string(std::istreambuf_iterator<char>(in), {});
    return false;
}

ServiceProcess::~ServiceProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string FirstExisting(const std::vector<std::string>& paths) {
    for (const auto& path : paths)
        if (std::filesystem::exists(path)) return path;
    return {};
}
