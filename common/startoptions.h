#pragma once

#include <string>
#include <vector>

// The command line of a window program, before Qt sees it: --help,
// --version, where to work (--workdir DIR, or --user-workdir for the
// per-user folder that the desktop menu entries ask for) and, for Tarvik,
// --open [FILE]. Everything else (Qt's own options, a document name) is left
// in `rest` for the application object.
struct StartOptions {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    std::string complaint;       // with Refuse: what was wrong
    std::string workFolder;      // empty: stay in the current folder
    bool perUserFolder = false;  // the working folder is the per-user one
    std::string openFile;        // --open FILE
    std::vector<char*> rest;     // argv[0] and what was not ours, then a null
    int restCount = 0;           // the argc that goes with rest
    std::string folderProblem;   // after Prepare: why the working folder cannot be used
};

// canOpen: the program takes --open FILE.
StartOptions ParseStartOptions(int argc, char** argv, bool canOpen);

// Answers --help, --version and a wrong option on the standard streams and
// returns the exit code when the program ends there. Otherwise enters the
// working folder asked for and notes in folderProblem when it cannot be
// entered or written, for the window to say; returns -1 (run the program).
int PrepareStart(StartOptions& options, const char* program, const char* version,
                 const char* usage);

// $XDG_DATA_HOME/klv7306, else ~/.local/share/klv7306.
std::string PerUserWorkFolder();

// Creates folder (and its parents) when missing and makes it the current
// folder; false with the reason otherwise.
bool EnterWorkFolder(const std::string& folder, std::string* error);

// Empty when the current folder can be written, else what stands in the way.
std::string WorkFolderProblem();
