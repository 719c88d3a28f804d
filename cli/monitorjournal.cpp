#include "monitorjournal.h"

#include <sys/stat.h>

#include <optional>

#include "journalrestore.h"

namespace monitor_journal {

namespace {

// The samples of an interrupted run's journal into dated files; the
// journal is deleted once they are written. False after telling why.
bool RecoverLeftJournal(const std::string& path, const ConsoleLog& log, StoreRotation saver) {
    std::string error;
    std::optional<UnfinishedJournal> left = UnfinishedJournal::Take(path, &error);
    if (!left) {
        log.Error("Journal " + error);
        return false;
    }
    if (const std::string refusal = left->Refusal(); !refusal.empty()) {
        log.Error("Journal " + refusal + "; it is left as it is");
        return false;
    }
    CTarvikDoc doc;
    // Its files hold temperatures only: no humidities to compute.
    const std::optional<journal_format::Summary> restored = left->RestoreInto(doc, nullptr, &error);
    if (!restored) {
        log.Error("Journal " + error);
        return false;
    }
    std::string line = "Journal " + path +
                       " of an interrupted run: " + std::to_string(restored->samples) + " samples";
    if (restored->dropped > 0)
        line += ", " + std::to_string(restored->dropped) + " damaged records dropped";
    log.Info(line + (restored->samples > 0 ? "; saving them" : ""));
    // A sample past what one file takes goes in a file of its own.
    const std::unique_ptr<CTarvikDoc> rest = SamplesPastAFile(doc, *restored);
    if (!saver.SaveStore(doc) || (rest && !saver.SaveStore(*rest))) {
        log.Error("Journal " + path + " is kept: its samples could not be saved");
        return false;
    }
    MeasuringSession::Discard(*left);
    return true;
}

}  // namespace

std::string PathFor(const std::string& option, bool off, const std::string& krFile,
                    const std::string& csvFile) {
    if (off) return {};
    if (!option.empty()) return option;
    if (!krFile.empty()) return krFile + ".journal";
    if (!csvFile.empty()) return csvFile + ".journal";
    return {};
}

bool Start(MeasuringSession& session, const std::string& path, const ConsoleLog& log,
           const StoreRotation* recoverInto) {
    struct stat status {};
    bool existed = lstat(path.c_str(), &status) == 0;
    if (existed && recoverInto) {
        if (!RecoverLeftJournal(path, log, *recoverInto)) return false;
        existed = false;
    }
    std::string error;
    if (session.StartJournalAt(path, &error)) return true;
    log.Error("Journal " + error);
    if (existed)
        log.Error(
            "It may hold the samples of an interrupted run: turn them into files with\n"
            "  klv7306 recover " +
            path + " --kr FILE.kr\nthen delete it, or choose another --journal.");
    return false;
}

void Finish(MeasuringSession& session, bool filesWritten, const ConsoleLog& log,
            const std::string& stopped) {
    if (!stopped.empty()) log.Error("Journal stopped: " + stopped);
    const std::string path = session.Journal().Path();
    if (path.empty()) return;
    if (filesWritten) {
        session.MarkSaved();
        return;
    }
    session.KeepJournal();
    log.Error("The samples stay in the journal " + path + "; klv7306 recover turns it into files.");
}

}  // namespace monitor_journal
