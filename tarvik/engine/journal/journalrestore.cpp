/*
 * Finds the capture journals left in a folder, decides what becomes of each, and rebuilds a
 * document from one that still holds samples. Taking a journal locks the file and summarizes it;
 * that lock then lives as long as the object, which can move but has one owner at a time. The scan
 * hands back journals with samples, leaves those of another format in place with a note, moves
 * damaged ones without samples aside and deletes clean empty ones. The caller can then ask with
 * the summary's text, restore by a second read through the same descriptor, and delete the journal
 * last.
 */
#include "journalrestore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include "alarmjournal.h"
#include "derivedseries.h"
#include "journalfile.h"
#include "russianplural.h"
#include "storedstamp.h"
#include "tarviktexts.h"

namespace {

// The comparison is strict, so a name that is nothing but the ending does not match.
// "x.journal.new" does not end with ".journal", so the two endings tested in the folder scan
// exclude each other.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "15.12.2026 09:05:03" in local time.
std::string LocalDateTime(std::int32_t stamp) {
    return LocalStampText(stamp, "%d.%m.%Y %H:%M:%S");
}

// The whole file, a piece at a time, into replayer.
bool ReadInto(int fd, journal_format::Replayer& replayer, std::size_t* total, std::string* error) {
    const auto add = [&replayer](const std::uint8_t* piece, std::size_t size) {
        replayer.Add(piece, size);
    };
    // The last callback lets reading go on only while the replayer still wants bytes, so a file of
    // another format or with a long damaged tail need not be read through.
    return journal_file::ReadPieces(fd, add, total, error,
                                    [&replayer] { return !replayer.Done(); });
}

// The values go through C varargs, so strings must be passed as c_str() and each type must match
// the pattern. Text beyond 1023 characters is cut, not overrun.
template <typename... Values>
std::string Format(const char* pattern, Values... values) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// What a journal with nothing to restore holds, when it is not a clean
// empty one; nullptr for a clean one (a header, no damaged record).
const char* Damage(const journal_format::Summary& summary, std::size_t size) {
    // Must come first: for an empty file the summary has headerDamaged set as well, and the next
    // test would report a bad header instead.
    if (size == 0) return tarvik_text::kJournalEmptyFile;
    if (summary.headerDamaged) return tarvik_text::kJournalBadHeader;
    if (!summary.damagedRecords.empty()) return tarvik_text::kJournalBadRecords;
    return nullptr;
}

// Moves path aside to path.damaged (or .damaged-2, … : an earlier one is
// never replaced). The new name, or empty with the reason in *error.
std::string MoveAside(const std::string& path, std::string* error) {
    // Tries path.damaged, then path.damaged-2 and so on up to -99. link() fails with EEXIST where
    // rename() would silently replace an earlier file; any other error ends the search at once,
    // with errno still telling why.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::string aside =
            path + ".damaged" + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        if (link(path.c_str(), aside.c_str()) == 0) {
            unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST) break;
    }
    *error = journal_file::SystemText(errno);
    return {};
}

}  // namespace

// The descriptor goes straight into the object, so each early return closes it, and with it gives
// up the lock, through the destructor.
std::optional<UnfinishedJournal> UnfinishedJournal::Take(const std::string& path,
                                                         std::string* error) {
    UnfinishedJournal journal;
    switch (journal_file::TakeLock(path, &journal.fd_, error)) {
        case journal_file::LockResult::Taken:
            break;
        case journal_file::LockResult::Busy:
            *error = path + ": " + tarvik_text::kJournalInUse;
            return std::nullopt;
        default:
            return std::nullopt;
    }
    journal.path_ = path;
    // Summed up as it is read, a piece at a time: the 8 MB of a day's journal
    // need not be held while the question is asked.
    journal_format::Replayer summarizer;
    if (!ReadInto(journal.fd_, summarizer, &journal.size_, error)) {
        *error = path + ": " + *error;
        return std::nullopt;
    }
    journal.summary_ = summarizer.Finish();
    return journal;
}

// The source is left with -1, so that its destructor neither closes the descriptor nor drops the
// lock the new object now holds.
UnfinishedJournal::UnfinishedJournal(UnfinishedJournal&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      summary_(std::move(other.summary_)) {}

UnfinishedJournal::~UnfinishedJournal() {
    if (fd_ >= 0) close(fd_);
}

// An empty result means the journal can be used. The record size is tested before the version,
// since a journal of this very version can still differ in it. A damaged header alone is no
// refusal: if even one record was readable, the journal is accepted.
std::string UnfinishedJournal::Refusal() const {
    if (!summary_.header && !summary_.headerDamaged && summary_.version == journal_format::kVersion)
        return path_ + ": a capture journal with records of " +
               std::to_string(summary_.recordSize) + " bytes; this program reads records of " +
               std::to_string(journal_format::kRecordSize) + " bytes";
    if (!summary_.header && !summary_.headerDamaged)
        return path_ + ": a capture journal of version " + std::to_string(summary_.version) +
               "; this program reads version " + std::to_string(journal_format::kVersion);
    if (summary_.headerDamaged && summary_.records == 0) return path_ + ": not a capture journal";
    return {};
}

std::optional<journal_format::Summary> UnfinishedJournal::RestoreInto(
    CTarvikDoc& doc, const HumidityParameters* inForce, std::string* error) const {
    // Read a second time rather than kept from Take(): the file is in the
    // page cache by now. It is under our lock, so the sums found then still
    // hold unless its size has changed.
    struct stat status {};
    const bool same = fstat(fd_, &status) == 0 && static_cast<std::size_t>(status.st_size) == size_;
    journal_format::Replayer replayer(doc, same ? &summary_ : nullptr);
    const bool read = ReadInto(fd_, replayer, nullptr, error);
    // Called even after a failed read, and before the Clear() below: finishing writes gathered
    // values and the sample count into doc, which would otherwise undo the clearing.
    const journal_format::Summary restored = replayer.Finish();
    if (!read) {
        doc.Clear();  // nothing half restored
        *error = path_ + ": " + *error;
        return std::nullopt;
    }
    // Finishing the replay left every humidity without a value, so they are derived only now. The
    // journal's own history wins; inForce serves a journal without humidity records, and with
    // neither the humidities stay empty.
    if (!restored.humidityHistory.empty())
        DeriveHumidities(doc, restored.humidityHistory, restored.samples);
    else if (inForce)
        DeriveHumidities(doc, *inForce, 0, restored.samples);
    return restored;
}

std::unique_ptr<CTarvikDoc> SamplesPastAFile(const CTarvikDoc& doc,
                                             const journal_format::Summary& restored) {
    // The count exceeds kLastSlot only when the last slot itself holds a sample. That one sample
    // becomes slot 0 of a new document with a count of 1; otherwise there is nothing to carry
    // over.
    if (restored.samples <= CTarvikDoc::kLastSlot) return nullptr;
    auto rest = std::make_unique<CTarvikDoc>();
    const int last = CTarvikDoc::kLastSlot;
    CTarvikDoc::ChannelValues values{};
    for (int k = 0; k < CTarvikDoc::kChannels; ++k)
        values[static_cast<std::size_t>(k)] = doc.Temperatures(k)[last];
    // All channels are marked present; one without a reading brings along the kNoValue the store
    // already has for it.
    rest->StoreTemperatures(0, static_cast<std::uint16_t>(kAllChannelsMask), values);
    rest->SetTimeStamp(0, doc.TimeStamps()[last]);
    rest->HeldChannels()[0] = doc.HeldChannels()[last];
    rest->SetSampleCount(1);
    return rest;
}

void UnfinishedJournal::Delete() {
    // Nothing to do for an object moved from or already deleted; without this, a second call could
    // unlink a new file at the same path.
    if (fd_ < 0) return;
    unlink(path_.c_str());  // while still locked
    alarm_journal::RemoveBeside(path_);
    close(fd_);
    fd_ = -1;
}

std::vector<UnfinishedJournal> FindUnfinishedJournals(const std::string& folder,
                                                      std::vector<std::string>* notes) {
    std::vector<std::pair<std::int64_t, std::string>> candidates;  // (mtime, path)
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const std::string path = folder + "/" + name;
            struct stat status {};
            // lstat() does not follow symbolic links, so a link fails the regular file test and is
            // skipped, as are hidden names.
            if (name[0] == '.' || lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            if (EndsWith(name, ".journal")) {
                candidates.emplace_back(
                    status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec, path);
            } else if (EndsWith(name, ".journal.new")) {
                int fd = -1;
                std::string ignored;
                // Getting the lock shows that no running program is still writing this file, so it
                // can go; if the lock is busy the file stays.
                if (journal_file::TakeLock(path, &fd, &ignored) ==
                    journal_file::LockResult::Taken) {
                    unlink(path.c_str());
                    close(fd);
                }
            }
        }
        closedir(dir);
    }
    // Newest first, by modification time in nanoseconds (1 s and 5 ns give 1000000005); equal
    // times fall back to the path, also descending.
    std::sort(candidates.begin(), candidates.end(), std::greater<>());

    std::vector<UnfinishedJournal> found;
    for (const auto& candidate : candidates) {
        std::string error;
        std::optional<UnfinishedJournal> journal =
            UnfinishedJournal::Take(candidate.second, &error);
        if (!journal) continue;  // a running program's, or unreadable
        const journal_format::Summary& summary = journal->Summary();
        const std::string& path = journal->Path();
        if (!summary.header && !summary.headerDamaged) {
            notes->push_back(
                Format(tarvik_text::kJournalOtherVersion, path.c_str(), int{summary.version}));
        } else if (summary.samples > 0) {
            // Moving keeps the descriptor open and the file locked for the caller. In the other
            // branches the journal closes at the end of this pass.
            found.push_back(std::move(*journal));
        } else if (const char* damage = Damage(summary, journal->Size())) {
            std::string reason;
            const std::string aside = MoveAside(path, &reason);
            const std::string where = aside.empty()
                                          ? Format(tarvik_text::kJournalNotMoved, reason.c_str())
                                          : Format(tarvik_text::kJournalMovedAside, aside.c_str());
            notes->push_back(
                Format(tarvik_text::kJournalUnreadable, path.c_str(), damage, where.c_str()));
        } else {
            journal->Delete();  // a clean journal with nothing to give back
        }
    }
    return found;
}

// Meant for a summary with samples: without any, both stamps stay 0 and the text would show dates
// around the start of 1970.
std::string RestoreQuestion(const journal_format::Summary& summary) {
    char text[512];
    std::snprintf(text, sizeof text, tarvik_text::kRestoreQuestion,
                  CountOf(summary.samples, tarvik_text::kSampleNoun).c_str(),
                  LocalDateTime(summary.firstStamp).c_str(),
                  LocalDateTime(summary.lastStamp).c_str());
    return text;
}

std::string RestoredLine(const journal_format::Summary& summary) {
    std::string line = Format(tarvik_text::kJournalRestored,
                              CountOf(summary.samples, tarvik_text::kSampleNoun).c_str());
    // The additions are independent and can all appear together; a stopped replay always comes
    // with dropped records too.
    if (summary.dropped > 0) line += Format(tarvik_text::kJournalDropped, summary.dropped);
    if (summary.headerDamaged) line += tarvik_text::kJournalHeaderDamaged;
    if (summary.stopped) line += tarvik_text::kJournalStopped;
    return line;
}
