#include "startoptions.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

StartOptions ParseStartOptions(int argc, char** argv, bool canOpen) {
    StartOptions options;
    if (argc > 0) options.rest.push_back(argv[0]);
    const auto refuse = [&options](std::string complaint) {
        options.action = StartOptions::Action::Refuse;
        options.complaint = std::move(complaint);
        return options;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--workdir" && (i + 1 >= argc || argv[i + 1][0] == '\0'))
            return refuse(argument + " needs a value");
        if (argument == "--help") {
            options.action = StartOptions::Action::Help;
        } else if (argument == "--version") {
            options.action = StartOptions::Action::Version;
        } else if (argument == "--user-workdir") {
            options.workFolder = PerUserWorkFolder();
            options.perUserFolder = true;
        } else if (argument == "--workdir") {
            options.workFolder = argv[++i];
            options.perUserFolder = true;
        } else if (canOpen && argument == "--open") {
            // A menu entry's "--open %f" started without a file ends in a
            // bare --open: nothing to load then.
            if (i + 1 < argc && !std::string(argv[i + 1]).starts_with("--"))
                options.openFile = argv[++i];
        } else if (argument.starts_with("--") && argument != "--") {
            return refuse("unknown option " + argument);
        } else {
            options.rest.push_back(argv[i]);
        }
    }
    // A file to open is named as the working folder was when the program
    // started, not as it is after entering the per-user folder.
    if (!options.openFile.empty() && !options.workFolder.empty()) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(options.openFile, error);
        if (!error) options.openFile = absolute.string();
    }
    options.restCount = static_cast<int>(options.rest.size());
    options.rest.push_back(nullptr);
    return options;
}

int PrepareStart(StartOptions& options, const char* program, const char* version,
                 const char* usage) {
    switch (options.action) {
        case StartOptions::Action::Help:
            std::fputs(usage, stdout);
            return 0;
        case StartOptions::Action::Version:
            std::printf("%s %s\n", program, version);
            return 0;
        case StartOptions::Action::Refuse:
            std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, options.complaint.c_str(),
                         program);
            return 2;
        case StartOptions::Action::Run:
            break;
    }
    if (!options.workFolder.empty() && !EnterWorkFolder(options.workFolder, &options.folderProblem))
        return -1;
    options.folderProblem = WorkFolderProblem();
    return -1;
}

std::string PerUserWorkFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/klv7306";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/klv7306";
}

bool EnterWorkFolder(const std::string& folder, std::string* error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        *error = folder + ": " + made.message();
        return false;
    }
    if (chdir(folder.c_str()) != 0) {
        *error = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string WorkFolderProblem() {
    if (access(".", W_OK) == 0) return {};
    const int error = errno;
    std::error_code ignored;
    return std::filesystem::current_path(ignored).string() + ": " + std::strerror(error);
}
