#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "clock.h"
#include "humidityparameters.h"
#include "tarvikdoc.h"

// The capture journal of one running program: every change of the sample
// store (a stored sample, a reset, an opened file) is appended to a file as
// it happens, so a crash or a power cut loses at most the last few seconds.
// MeasuringSession, which the window and the command-line tool both drive,
// wires it beside the store:
//
//   run.onSampleStored  -> AppendSample(doc, slot, readings.presentMask)
//   every tick          -> PushIfDue()
//   Stop                -> Flush()
//   Reset               -> RecordReset()
//   a journal restored  -> RecordContent(doc)
//   a .kr file opened,  -> MarkSaved(): what a file holds is saved
//   a successful Save
//   each of the above   -> RecordHumidity(settings) first (a change only
//                          is written)
//   closing             -> HasUnsavedSamples() decides whether to ask;
//                          the destructor is the clean end and deletes the file
//
// Records go to the file at once (a crash of the program loses none); the
// push to the disk (fdatasync) runs on a thread of its own at most every
// kPushSeconds, so it never holds up a tick. The file stays locked (flock)
// while this object lives: restores only take journals of programs that
// have ended. Without a file (not created, or a write failed) the journal
// still tracks whether the store holds unsaved samples.
class CaptureJournal {
public:
    static constexpr std::int64_t kPushSeconds = 2;

    explicit CaptureJournal(const Clock& clock = SystemClock::Instance());
    // The clean end: pushes, then deletes the file unless Keep() was called.
    ~CaptureJournal();
    CaptureJournal(const CaptureJournal&) = delete;
    CaptureJournal& operator=(const CaptureJournal&) = delete;

    // Creates this program's journal in folder (made when missing), under a
    // name of its own. False with the reason; the journal then stays off.
    bool CreateIn(const std::string& folder, std::string* error);
    // Creates the journal at path; refuses when a file is there already (a
    // live program's journal, or an interrupted one waiting to be recovered).
    bool CreateAt(const std::string& path, std::string* error);

    // The sample just stored in slot (before the store's count advances):
    // its time stamp, the temperatures of the channels in presentMask and
    // which of them are held.
    void AppendSample(const CTarvikDoc& doc, int slot, std::uint16_t presentMask);
    void RecordReset();
    // The store's whole content was replaced (a file opened, a journal
    // restored): its count and every slot below it, all ten channels and
    // the held ones.
    void RecordContent(const CTarvikDoc& doc);
    // The humidity parameters in force. Written when they change and at the
    // start of every file, before the first record of the store: a file
    // never holds them alone.
    void RecordHumidity(const HumidityParameters& humidity);
    // The parameters each sample of the store was taken with, written with
    // every copy of the store's content, so that a restore of a restored
    // store still derives each sample as it was shown. Outlives the journal.
    void FollowHumidityHistory(const HumidityHistory* history) { history_ = history; }

    // Starts a push when one is due by the clock; cheap, call it every tick.
    void PushIfDue();
    // Pushes now and waits for the disk (Stop, the end of a run).
    void Flush();
    // The store has been saved to a .kr file: the journal is deleted. The
    // next change starts it again, beginning with the store's content.
    void MarkSaved();
    // Leave the file behind at the end (the tool, when its files failed).
    void Keep() { keep_ = true; }
    // A journal that a failed write stopped is closed already, so neither
    // MarkSaved nor the end deletes it; once the store is in files, this
    // does. Nothing for a working journal or none.
    void DropStopped();

    // Samples stored or a file opened since the last save, and the store not
    // empty: closing should ask whether to save.
    bool HasUnsavedSamples() const { return modified_ && samples_ > 0; }
    const std::string& Path() const { return path_; }
    bool Active() const { return fd_ >= 0; }
    // Why the journal stopped writing; empty while all is well.
    const std::string& Error() const { return error_; }
    // Pushes started so far (for tests).
    int PushesStarted() const { return pushesStarted_; }

private:
    bool StartFile(const std::string& path, std::string* error);
    bool Ready();  // a file to write to, created again after a save
    void Write(const std::uint8_t* bytes, std::size_t size);
    void WriteContent(const CTarvikDoc& doc);
    // The Held record of slot at out, when some of its values are held.
    static bool HeldRecord(const CTarvikDoc& doc, int slot, std::uint8_t* out);
    void WriteHumidityIfDue();  // before a record of the store
    void CloseFile(bool remove);
    void PushLoop();
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    const Clock& clock_;
    std::string path_;
    std::string error_;
    int fd_ = -1;
    bool needsContent_ = false;  // after a save: the next file begins with the store
    std::optional<HumidityParameters> humidity_;
    const HumidityHistory* history_ = nullptr;
    bool humidityWritten_ = false;  // humidity_ is in the file
    bool storeRecorded_ = false;    // the file holds a record of the store
    bool keep_ = false;
    bool modified_ = false;
    int samples_ = 0;
    bool unpushed_ = false;
    std::int64_t lastPush_ = 0;
    int pushesStarted_ = 0;

    // The pushing thread and what it shares with the owner's thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool pushWanted_ = false;
    bool pushing_ = false;
    bool stopping_ = false;
    std::thread pusher_;
};
