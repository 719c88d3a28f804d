#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The alarm lines of a measuring session, kept in a small text file beside
// its capture journal (the journal's path + ".alarms"), so a restored
// session shows the same warnings. The file lives and dies with its
// journal: it is removed wherever the journal is, and the journal's own
// records are left as they are.
namespace alarm_journal {

std::string PathBeside(const std::string& journalPath);

// Appends one line (the message pane's line, time included) and pushes it
// to the disk at once: alarms are rare, and one lost in a crash is the one
// that mattered. False when it could not be written.
bool Append(const std::string& journalPath, const std::string& line);
// The lines kept beside journalPath, oldest first; none when there is no
// file. A last line cut short by a crash is left out.
std::vector<std::string> Read(const std::string& journalPath);
// A line as kept: the local date of `when` ("2026-01-02 ") before the
// pane's line, whose time of day says the rest.
std::string Dated(const std::string& line, std::int64_t when);
// The pane's line of a kept one: without its date (lines kept before the
// date was written come back as they are).
std::string Undated(const std::string& line);
// Removes the file beside journalPath, if any.
void RemoveBeside(const std::string& journalPath);

}  // namespace alarm_journal
