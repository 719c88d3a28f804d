#include "archiverun.h"

#include <algorithm>

#include "archivefile.h"
#include "framereader.h"
#include "speedlist.h"

// The archive reader addresses the instrument with both link bytes 1.
ArchiveRun::ArchiveRun(SerialLine& line, Notice& notice) : line_(line), notice_(notice) {
    kro_.SetLinkBytes(1, 1);
}

ArchiveRun::~ArchiveRun() {
    ClosePort();
}

bool ArchiveRun::Start(const ArchiveSettings& settings) {
    if (busy_) {
        notice_.Show(pelmara_text::kWaitForRun);
        return false;
    }
    settings_ = settings;

    // The port choice is saved before anything else is checked. A port given
    // by name or path (the command-line tool) is not a choice to remember.
    const bool byIndex = settings_.portName.empty();
    if (byIndex && !iniFile_.WriteComFile(&settings_.portIndex, &settings_.speedIndex)) {
        outcome_ = ArchiveOutcome::Refused;
        notice_.Show(std::string(pelmara_text::kCannotWriteSettings) + CIniFile::kComPortFile +
                     ": " + iniFile_.LastError());
        return false;
    }
    if (settings_.firstRecord > settings_.lastRecord) {
        outcome_ = ArchiveOutcome::Refused;
        notice_.Show(pelmara_text::kFirstAboveLast);
        return false;
    }

    port_ = byIndex ? line_.OpenByNumber(settings_.portIndex, settings_.speedIndex, notice_)
                    : line_.Open(settings_.portName, SpeedText(settings_.speedIndex), notice_);
    if (!port_) {  // the line has told the user already
        outcome_ = ArchiveOutcome::PortError;
        status_ = pelmara_text::kPortError;
        return false;
    }

    if (settings_.fileName.empty()) {
        ClosePort();
        outcome_ = ArchiveOutcome::Refused;
        notice_.Show(pelmara_text::kNoFileName);
        return false;
    }
    if (const FileResult created = ArchiveFile::Create(settings_.fileName, settings_.device);
        !created.ok) {
        ClosePort();
        outcome_ = ArchiveOutcome::Refused;
        notice_.Show(std::string(pelmara_text::kCannotCreateFile) + settings_.fileName + ": " +
                     created.message);
        return false;
    }

    decoder_.BeginRun();
    samples_.BeginRun(settings_.device);
    nextRecord_ = settings_.firstRecord;
    failures_ = 0;
    requestOut_ = false;
    progress_ = 0;
    replies_ = 0;
    lines_ = 0;
    groupStart_ = settings_.firstRecord;
    fileResume_ = settings_.firstRecord;
    busy_ = true;
    outcome_ = ArchiveOutcome::None;
    status_ = pelmara_text::kReading;
    return true;
}

void ArchiveRun::Tick() {
    if (!busy_) return;
    if (failures_ > kMaxFailures) {
        if (!WritePending()) return;
        End(ArchiveOutcome::LinkError, pelmara_text::kLinkError);
        notice_.Show(pelmara_text::kLinkError);
        return;
    }
    if (!port_) {
        if (!WritePending()) return;
        End(ArchiveOutcome::PortError, pelmara_text::kComPortError);
        return;
    }
    if (nextRecord_ > settings_.lastRecord) {
        Finish();
        return;
    }
    if (!Exchange()) return;
    const bool passedOn = !onRecord || onRecord(replyPayload_, replyLength_);

    const std::int64_t record = nextRecord_ - 1;
    const bool groupOpen = decoder_.HasPending();
    // A valid reply holds a whole record (Exchange checked its length).
    auto parsed = ParseArchiveRecord(settings_.device, replyPayload_, replyLength_);
    // Corrections reach the spreadsheet file and the measurement file alike.
    if (parsed && !settings_.corrections.Empty()) settings_.corrections.ApplyTo(*parsed);
    const auto line =
        parsed ? decoder_.Format(settings_.device, *parsed, nextRecord_) : std::nullopt;
    if (parsed && settings_.keepSamples) samples_.Add(*parsed, record);
    UpdateProgress();
    if (settings_.device == ArchiveDevice::Klv7306_8) {
        if (line && !Append(*line, record)) return;  // a line of its own
    } else {
        // A line holds the group this record closed; the record opens the next.
        if (line && !Append(*line, groupStart_)) return;
        if (line || !groupOpen) groupStart_ = record;
    }
    if (!passedOn && WritePending()) End(ArchiveOutcome::OutputLost, pelmara_text::kInterrupted);
}

// Reads the answer to the previous request, then asks for the next record
// (the same one again after a failure). True on a valid reply.
bool ArchiveRun::Exchange() {
    ++failures_;
    std::uint32_t received = 0;
    if (!requestOut_) {
        // No request of this run is out: what comes now is the answer to an
        // earlier session's request, still on its way. It is let in for one
        // read time-out and dropped; the exchange counts as a failure.
        port_->Read(receive_.data(), kReceiveSize);
        port_->DiscardInput();
    } else if (settings_.wholeFrameReads) {
        received = ReadWholeFrame(*port_, receive_.data(), kReceiveSize);
    } else {
        received = port_->Read(receive_.data(), kReceiveSize);
    }
    // A valid reply is a whole, correctly summed frame whose payload echoes
    // the archive command and is long enough for the model's record.
    const bool valid = received > 0 && kro_.CheckReply(receive_.data(), received) &&
                       kro_.PayloadLength() >= ArchiveDecoder::RecordLength(settings_.device) &&
                       kro_.Payload()[1] == Kro7306::kArchiveCode;
    if (valid) {
        // Building the next request repoints the protocol object, so the
        // reply's payload is kept here.
        replyPayload_ = kro_.Payload();
        replyLength_ = kro_.PayloadLength();
        failures_ = 0;
        ++nextRecord_;
        ++replies_;
    }
    if (failures_ <= kMaxFailures) {
        // At the fast pace a reply is taken as soon as its frame is in; what
        // follows it (junk, the rest of a damaged frame) must not run into
        // the next reply.
        if (settings_.wholeFrameReads && requestOut_) port_->DiscardInput();
        SendRequest();
    }
    return valid;
}

void ArchiveRun::SendRequest() {
    const auto record = static_cast<std::uint16_t>(nextRecord_ & 0xFFFF);
    const std::uint8_t length =
        settings_.device == ArchiveDevice::Klv7306_8
            ? kro_.RequestArchiveRecords8(transmit_.data(), kAddress, record, 1)
            : kro_.RequestArchiveRecords(transmit_.data(), kAddress, record, 1);
    port_->Write(transmit_.data(), length);
    requestOut_ = true;
}

void ArchiveRun::UpdateProgress() {
    const std::int64_t span = std::int64_t{settings_.lastRecord} - settings_.firstRecord;
    if (span == 0) {  // a single record: done once it is in
        progress_ = 100;
        return;
    }
    const double percent = static_cast<double>(nextRecord_ - settings_.firstRecord) /
                           static_cast<double>(span) * 100.0;
    progress_ = static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

bool ArchiveRun::Append(const std::string& line, std::int64_t groupStart) {
    const FileResult appended = ArchiveFile::AppendLine(settings_.fileName, line);
    if (appended.ok) {
        ++lines_;
        return true;
    }
    fileResume_ = groupStart;
    End(ArchiveOutcome::WriteError, pelmara_text::kWriteStopped);
    notice_.Show(std::string(pelmara_text::kCannotWriteFile) + settings_.fileName + ": " +
                 appended.message);
    return false;
}

void ArchiveRun::Interrupt() {
    if (!busy_ || !WritePending()) return;
    End(ArchiveOutcome::Interrupted, pelmara_text::kInterrupted);
}

// The group still pending is complete now: no record of it is still to come
// in this run.
bool ArchiveRun::WritePending() {
    const auto pending = decoder_.TakePending(nextRecord_);
    if (pending && !Append(*pending, groupStart_)) return false;
    fileResume_ = nextRecord_;
    return true;
}

void ArchiveRun::Finish() {
    if (!WritePending()) return;
    End(ArchiveOutcome::Finished, pelmara_text::kFinished);
}

void ArchiveRun::End(ArchiveOutcome outcome, const char* status) {
    busy_ = false;
    samples_.ClosePending();  // what was read, however the run ended
    outcome_ = outcome;
    status_ = status;
    ClosePort();
}

void ArchiveRun::ClosePort() {
    port_.reset();
}
