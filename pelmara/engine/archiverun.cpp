#include "archiverun.h"

#include <algorithm>

#include "archivefile.h"
#include "framereader.h"
#include "global.h"
#include "speedlist.h"

ArchiveRun::ArchiveRun(Notice& notice) : notice_(notice), port_(notice) {}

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
        notice_.Show(std::string(pelmara_text::kCannotWriteSettings) + CIniFile::kComPortFile +
                     ": " + iniFile_.LastError());
        return false;
    }
    if (settings_.firstRecord > settings_.lastRecord) {
        notice_.Show(pelmara_text::kFirstAboveLast);
        return false;
    }

    if (byIndex) {
        handle_ = port_.OpenPortByNumber(settings_.portIndex, settings_.speedIndex);
    } else {
        const bool known = settings_.speedIndex >= 0 && settings_.speedIndex < kSpeedCount;
        const std::string speedText(
            known ? kSpeedTexts[static_cast<std::size_t>(settings_.speedIndex)] : "");
        handle_ = port_.OpenPort(settings_.portName, speedText);
    }
    if (handle_ == INVALID_PORT_HANDLE) {  // CComPort has told the user already
        status_ = pelmara_text::kPortError;
        return false;
    }

    if (settings_.fileName.empty()) {
        ClosePort();
        notice_.Show(pelmara_text::kNoFileName);
        return false;
    }
    std::string reason;
    if (!ArchiveFile::Create(settings_.fileName, settings_.device, &reason)) {
        ClosePort();
        notice_.Show(std::string(pelmara_text::kCannotCreateFile) + settings_.fileName + ": " +
                     reason);
        return false;
    }

    decoder_.BeginRun();
    nextRecord_ = settings_.firstRecord;
    failures_ = 0;
    requestOut_ = false;
    progress_ = 0;
    replies_ = 0;
    lines_ = 0;
    busy_ = true;
    status_ = pelmara_text::kReading;
    return true;
}

void ArchiveRun::Tick() {
    if (!busy_) return;
    if (failures_ > kMaxFailures) {
        End(pelmara_text::kLinkError);
        notice_.Show(pelmara_text::kLinkError);
        return;
    }
    if (handle_ == INVALID_PORT_HANDLE) {
        End(pelmara_text::kComPortError);
        return;
    }
    theGlobal.linkBytes[0] = 1;
    theGlobal.linkBytes[1] = 1;
    if (nextRecord_ > settings_.lastRecord) {
        Finish();
        return;
    }
    if (!Exchange()) return;
    if (onRecord) onRecord(replyPayload_, replyLength_);

    const auto line = decoder_.Decode(settings_.device, replyPayload_, replyLength_, nextRecord_);
    UpdateProgress();
    if (line) Append(*line);
}

// Reads the answer to the previous request, then asks for the next record
// (the same one again after a failure). True on a valid reply.
bool ArchiveRun::Exchange() {
    ++failures_;
    // At the fast pace the first exchange, with no request out yet, does not
    // wait a read time-out for nothing; it still counts as a failure.
    const std::uint32_t received =
        !settings_.wholeFrameReads ? port_.ReadBlock(handle_, receive_.data(), kReceiveSize)
        : requestOut_              ? ReadWholeFrame(port_, handle_, receive_.data(), kReceiveSize)
                                   : 0;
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
    if (failures_ <= kMaxFailures) SendRequest();
    return valid;
}

void ArchiveRun::SendRequest() {
    const auto record = static_cast<std::uint16_t>(nextRecord_ & 0xFFFF);
    const std::uint8_t length =
        settings_.device == ArchiveDevice::Klv7306_8
            ? kro_.RequestArchiveRecords8(transmit_.data(), kAddress, record, 1)
            : kro_.RequestArchiveRecords(transmit_.data(), kAddress, record, 1);
    port_.WriteBytes(handle_, transmit_.data(), length);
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

bool ArchiveRun::Append(const std::string& line) {
    std::string reason;
    if (ArchiveFile::AppendLine(settings_.fileName, line, &reason)) {
        ++lines_;
        return true;
    }
    End(pelmara_text::kWriteStopped);
    notice_.Show(std::string(pelmara_text::kCannotWriteFile) + settings_.fileName + ": " + reason);
    return false;
}

// All records are in: the group still pending is complete now.
void ArchiveRun::Finish() {
    if (const auto pending = decoder_.TakePending(nextRecord_)) {
        if (!Append(*pending)) return;
    }
    End(pelmara_text::kFinished);
}

void ArchiveRun::End(const char* status) {
    busy_ = false;
    status_ = status;
    ClosePort();
}

void ArchiveRun::ClosePort() {
    ClosePortHandle(handle_);
    handle_ = INVALID_PORT_HANDLE;
}
