#include "monitorjournal.h"

#include <sys/stat.h>

#include <iostream>

namespace monitor_journal {

std::string PathFor(const std::string& option, bool off, const std::string& krFile,
                    const std::string& csvFile) {
    if (off) return {};
    if (!option.empty()) return option;
    if (!krFile.empty()) return krFile + ".journal";
    if (!csvFile.empty()) return csvFile + ".journal";
    return {};
}

bool Start(CaptureJournal& journal, const std::string& path) {
    struct stat status {};
    const bool existed = stat(path.c_str(), &status) == 0;
    std::string error;
    if (journal.CreateAt(path, &error)) return true;
    std::cerr << "Journal " << error << '\n';
    if (existed)
        std::cerr << "It may hold the samples of an interrupted run: turn them into files with\n"
                     "  klv7306 recover "
                  << path << " --kr FILE.kr\nthen delete it, or choose another --journal.\n";
    return false;
}

void Finish(CaptureJournal& journal, bool filesWritten) {
    if (!journal.Error().empty()) std::cerr << "Journal stopped: " << journal.Error() << '\n';
    if (journal.Path().empty()) return;
    if (filesWritten) return;  // the journal is deleted when it ends
    journal.Keep();
    std::cerr << "The samples stay in the journal " << journal.Path()
              << "; klv7306 recover turns it into files.\n";
}

}  // namespace monitor_journal
