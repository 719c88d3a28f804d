#pragma once

#include <string>

#include "capturejournal.h"

// The monitor command's capture journal: the same journal the window keeps,
// beside the files the run will write, so an interrupted run loses nothing
// ("klv7306 recover" turns it into those files).
namespace monitor_journal {

// --journal FILE when given, else FILE.kr.journal beside --kr, else beside
// --csv; empty (no journal) when the run writes no file or --no-journal.
std::string PathFor(const std::string& option, bool off, const std::string& krFile,
                    const std::string& csvFile);

// Creates the journal at path; false after telling why on standard error
// (an existing journal is never overwritten: it may hold an earlier run).
bool Start(CaptureJournal& journal, const std::string& path);

// The end of the run: with the files written the journal goes; otherwise it
// stays and standard error says how to recover it.
void Finish(CaptureJournal& journal, bool filesWritten);

}  // namespace monitor_journal
