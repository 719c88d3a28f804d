#pragma once

#include <string>

#include "consolelog.h"
#include "measuringsession.h"
#include "storerotation.h"

// The monitor command's capture journal: the same journal the window keeps,
// beside the files the run will write, so an interrupted run loses nothing
// ("klv7306 recover" turns it into those files).
namespace monitor_journal {

// --journal FILE when given, else FILE.kr.journal beside --kr, else beside
// --csv; empty (no journal) when the run writes no file or --no-journal.
std::string PathFor(const std::string& option, bool off, const std::string& krFile,
                    const std::string& csvFile);

// Starts the session's journal at path; false after telling why. An existing journal
// is never overwritten. With recoverInto (an unattended run, whose files
// carry dates) one that no living run holds is the journal of an
// interrupted run: its samples are first saved as that run would have saved
// them, never replacing a file, and then it is deleted. Without, or when a
// living run holds it, or it cannot be saved, the start is refused.
bool Start(MeasuringSession& session, const std::string& path, const ConsoleLog& log,
           const StoreRotation* recoverInto);

// The end of the run: with the files written the session's journal goes
// (a stopped one too); otherwise it stays and the log says how to recover
// it. stopped: what the journal holds when a write to it failed during the
// run (empty when none failed).
void Finish(MeasuringSession& session, bool filesWritten, const ConsoleLog& log,
            const std::string& stopped);

}  // namespace monitor_journal
