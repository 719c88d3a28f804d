#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "humidityparameters.h"
#include "journalreplayer.h"
#include "tarvikdoc.h"

// A journal left by a program that did not end cleanly, held under its lock
// (so no other starting program takes it too) until this object ends.
//
// At start the window asks about each one FindUnfinishedJournals() returns,
// and the measuring session takes it up or deletes it:
//
//   std::vector<std::string> notes;  // journals that cannot be offered, each said once
//   for (UnfinishedJournal& found : FindUnfinishedJournals(DefaultFolder(), &notes)) {
//       if (ask(RestoreQuestion(found.Summary())) != yes) {
//           MeasuringSession::Discard(found);
//           continue;
//       }
//       // Restored, in the session's own journal, shown, then deleted.
//       if (!session.Adopt(found, &error, [&](const Summary& restored) {
//               program.Post(RestoredLine(restored), Info);
//               ... draw as after opening a file ...
//           }))
//           post the error;                     // the file stays for another try
//   }
class UnfinishedJournal {
public:
    // Takes the journal at path and reads it. Fails with the reason when the
    // file cannot be read or a running program holds it.
    static std::optional<UnfinishedJournal> Take(const std::string& path, std::string* error);

    UnfinishedJournal(UnfinishedJournal&& other) noexcept;
    UnfinishedJournal& operator=(UnfinishedJournal&&) = delete;
    ~UnfinishedJournal();  // releases the lock

    const std::string& Path() const { return path_; }
    // Samples, their first and last time stamps, records dropped as damaged.
    const journal_format::Summary& Summary() const { return summary_; }
    // Why the journal cannot be restored here (another version, or nothing
    // readable behind a damaged header); empty when it can.
    std::string Refusal() const;
    std::size_t Size() const { return size_; }  // bytes, as Take() read them
    // Replaces the store's content with what the journal holds. The
    // restored samples get their humidities computed as a live sample would
    // (the journal holds none): with the humidity parameters the journal
    // recorded (the summary's), or, in a journal without them, with inForce;
    // with neither they have none. When the file cannot be read again the
    // store is left empty and the reason given.
    std::optional<journal_format::Summary> RestoreInto(CTarvikDoc& doc,
                                                       const HumidityParameters* inForce,
                                                       std::string* error) const;
    // Removes the file (restored, declined or empty).
    void Delete();

private:
    UnfinishedJournal() = default;

    std::string path_;
    int fd_ = -1;
    std::size_t size_ = 0;  // bytes read by Take()
    journal_format::Summary summary_;
};

// The samples a restored store holds past what one file takes (a sample in
// its last slot, which an earlier version of the run kept), as a store of
// their own; null when there are none.
std::unique_ptr<CTarvikDoc> SamplesPastAFile(const CTarvikDoc& doc,
                                             const journal_format::Summary& restored);

// The journals in folder of programs that are no longer running and that
// hold samples, newest first (a damaged header does not hide the records
// behind it). On the way: a clean journal without samples is deleted, and so
// are the leftovers of a journal's creation cut short; one that is empty or
// damaged with nothing readable is moved aside to NAME.damaged and a pane
// line in notes says what was found; one of another version is left for
// the program that wrote it, with a line in notes.
std::vector<UnfinishedJournal> FindUnfinishedJournals(const std::string& folder,
                                                      std::vector<std::string>* notes);

// The question asked at start, with the count and the local dates and times
// of the first and the last sample.
std::string RestoreQuestion(const journal_format::Summary& summary);
// The message pane line after a restore (dropped records and a damaged
// header named, if any).
std::string RestoredLine(const journal_format::Summary& summary);
