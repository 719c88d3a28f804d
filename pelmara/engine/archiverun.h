#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archivedecoder.h"
#include "archivesamples.h"
#include "channelcorrections.h"
#include "inifile.h"
#include "kro7306.h"
#include "notice.h"
#include "openedline.h"
#include "pelmaratexts.h"
#include "serialline.h"
#include "speedlist.h"

// What an archive reading run reads and where it writes.
struct ArchiveSettings {
    int portIndex = 0;                    // 0 = COM1 .. 9 = COM10; saved to ComPort.ini at Start
    int speedIndex = kDefaultSpeedIndex;  // 0 = 600 .. 11 = 256000 (speedlist.h)
    std::string portName;                 // if set: a port name ("COM3") or device path used
                                          // instead of portIndex; ComPort.ini is left alone
    ArchiveDevice device = ArchiveDevice::Klv7306;
    int firstRecord = 0;
    int lastRecord = 150;
    std::string fileName = pelmara_text::kDefaultFileName;
    // Take each reply as soon as its whole frame is in, so the owner can send
    // the next request at once instead of on the next 100 ms tick.
    bool wholeFrameReads = false;
    // Keep the groups read as samples of a measurement file (Samples()).
    bool keepSamples = false;
    // Calibration corrections for the values written; none by default: the
    // archive file is what the instrument stored.
    ChannelCorrections corrections;
};

// How the last run ended (or why Start refused); the status text says the
// same to the user.
enum class ArchiveOutcome {
    None,         // no run has ended yet
    Refused,      // Start said no after a notice (settings, file name, output file)
    PortError,    // the port did not open, or its handle was gone mid-run
    LinkError,    // eleven exchanges in a row without a valid reply
    WriteError,   // a line could not be appended to the output file
    OutputLost,   // onRecord could not pass a record on; the file keeps what was read
    Interrupted,  // the owner ended it early (Interrupt)
    Finished,     // every record asked for is in the file
};

// One archive reading run at a time: reads records firstRecord..lastRecord,
// one per exchange, and writes them grouped by time stamp to the output file.
//
// The owner paces it: after a Start that returns true it calls Tick every
// kTickMs (a QTimer in the dialog, a loop in the command-line tool, direct
// calls in tests) until Busy() is false. Requests and replies are pipelined:
// each tick reads the answer to the request the tick before sent, then sends
// the next one. Eleven ticks in a row without a valid reply end the run.
//
// Every end but a failed write first writes the time group still pending,
// with the record counter the normal end would give it, so the file holds
// every record read; one who reads on from where a run stopped finds no gap.
// A failed write leaves the file with whole lines only, and
// FileResumeRecord() names the first record not in it.
//
// Nothing that waits on the line when a run begins answers its requests: the
// first exchange, which has no request of the run to answer, drops what it
// reads and what is left. At the fast pace, which takes a reply the moment
// its frame is in, whatever follows a reply is dropped before the next
// request, so junk or the rest of a damaged frame cannot run into it.
// Every end of a run clears Busy() before any notice is shown, so a tick
// that arrives while a message box is open does nothing. After Start and
// after each Tick the owner shows Status() and Progress().
//
// Messages that need acknowledging go to the Notice; the port's own open
// failure message comes from the line (SerialLine::Open) through the same
// Notice.
class ArchiveRun {
public:
    static constexpr int kTickMs = 100;
    static constexpr int kMaxFailures = 10;  // one more ends the run
    static constexpr std::uint16_t kAddress = 0xFFFF;
    static constexpr std::size_t kReceiveSize = 60;

    ArchiveRun(SerialLine& line, Notice& notice);
    ~ArchiveRun();  // closes the port of a run still going
    ArchiveRun(const ArchiveRun&) = delete;
    ArchiveRun& operator=(const ArchiveRun&) = delete;

    // Checks the settings, saves the port choice, opens the port, creates the
    // output file with its header and enters the run. True when the run is
    // going; false after a notice or a status text saying why not.
    bool Start(const ArchiveSettings& settings);

    // One exchange; ends the run when it is done or the link is lost.
    // Does nothing when no run is going.
    void Tick();

    // Ends a run still going (the tool on Ctrl+C, a window closing): the
    // pending group is written, the port closed. Nothing when idle.
    void Interrupt();

    bool Busy() const { return busy_; }
    const std::string& Status() const { return status_; }
    ArchiveOutcome Outcome() const { return outcome_; }
    int Progress() const { return progress_; }  // 0..100
    std::int64_t NextRecord() const { return nextRecord_; }
    int FailureCount() const { return failures_; }
    int RepliesAccepted() const { return replies_; }  // valid replies this run
    int LinesWritten() const { return lines_; }       // lines appended this run
    // The first record whose line is not in the output file: where a later
    // run reads on after this one ended.
    std::int64_t FileResumeRecord() const { return fileResume_; }
    // With keepSamples: the groups of the run so far as measurement samples;
    // once the run has ended, every group it read, the last one included.
    const ArchiveSamples& Samples() const { return samples_; }

    // Told the payload of each valid reply (the command-line tool's line
    // protocol output reads the record from it). False when the record could
    // not be passed on: the run then ends with OutputLost, after the record
    // and the group still pending have gone to the file.
    std::function<bool(const std::uint8_t* payload, std::size_t length)> onRecord;

private:
    bool Exchange();
    void SendRequest();
    // Ends the run when it cannot; groupStart is the first record of the line.
    bool Append(const std::string& line, std::int64_t groupStart);
    bool WritePending();  // false when the run ended on its write
    void Finish();
    void End(ArchiveOutcome outcome, const char* status);
    void ClosePort();
    void UpdateProgress();

    SerialLine& line_;
    Notice& notice_;
    CIniFile iniFile_;
    Kro7306 kro_;
    ArchiveDecoder decoder_;  // its grouping state outlives a run
    ArchiveSamples samples_;  // the same groups, for a measurement file
    ArchiveSettings settings_;
    std::unique_ptr<OpenedLine> port_;  // while a run goes

    bool busy_ = false;
    std::int64_t nextRecord_ = 0;  // 64 bits: lastRecord + 1 must not wrap
    int failures_ = 0;
    bool requestOut_ = false;  // a request has been sent this run
    int progress_ = 0;
    int replies_ = 0;
    int lines_ = 0;
    std::int64_t groupStart_ = 0;  // first record of the pending group
    std::int64_t fileResume_ = 0;
    std::string status_;
    ArchiveOutcome outcome_ = ArchiveOutcome::None;
    std::array<std::uint8_t, 16> transmit_{};
    std::array<std::uint8_t, kReceiveSize> receive_{};  // not cleared between reads
    const std::uint8_t* replyPayload_ = nullptr;        // inside receive_
    std::size_t replyLength_ = 0;
};
