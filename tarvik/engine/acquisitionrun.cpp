#include "acquisitionrun.h"

#include "currentvalues.h"
#include "derivedvalues.h"
#include "kro7306.h"
#include "tarviktexts.h"
#include "tools.h"
#include "wireframe.h"

AcquisitionRun::AcquisitionRun(CTarvikDoc& doc, const AcquisitionSettings& settings,
                               Readings& readings, ProgramState& program, SerialLine& line,
                               CIniFile& iniFile, Notice& notice, const Clock& clock)
    : doc_(doc),
      settings_(settings),
      readings_(readings),
      program_(program),
      line_(line),
      iniFile_(iniFile),
      notice_(notice),
      clock_(clock) {}

AcquisitionRun::~AcquisitionRun() {
    ReleasePort();
}

bool AcquisitionRun::Start() {
    if (running_) return true;
    int portIndex = 0;
    int speedIndex = 0;
    iniFile_.InitComPort(&portIndex, &speedIndex);  // falls back to defaults itself
    return BeginRun(line_.OpenByNumber(portIndex, speedIndex, notice_));
}

bool AcquisitionRun::Start(const std::string& portName, const std::string& speedText) {
    if (running_) return true;
    return BeginRun(line_.Open(portName, speedText, notice_));
}

bool AcquisitionRun::BeginRun(std::unique_ptr<OpenedLine> port) {
    if (!port) {
        // The port has already told the user which port failed.
        program_.Post(tarvik_text::kPortAccessError, ProgramState::Severity::Error);
        end_ = LinkState::End::PortError;
        return false;
    }
    port_ = std::move(port);
    phase_ = 0;
    awaitingReply_ = false;
    failureCount_ = 0;
    running_ = true;
    end_ = LinkState::End::None;
    program_.Post(tarvik_text::kMonitoringStarted, ProgramState::Severity::Info);
    return true;
}

void AcquisitionRun::Stop() {
    if (!running_) return;
    ReleasePort();
    program_.Post(tarvik_text::kMonitoringStopped, ProgramState::Severity::Info);
    running_ = false;
    end_ = LinkState::End::Stopped;
}

LinkState AcquisitionRun::Link() const {
    LinkState link;
    link.failures = failureCount_;
    link.end = end_;
    if (running_)
        link.phase = failureCount_ == 0 ? LinkState::Phase::Up : LinkState::Phase::Failing;
    return link;
}

void AcquisitionRun::ReleasePort() {
    port_.reset();
}

void AcquisitionRun::Reset() {
    doc_.Clear();
}

void AcquisitionRun::Tick() {
    if (!running_) return;
    if (Poll() && !StoreSample()) return;  // a full store ends the run mid-tick

    if (failureCount_ < kFailureLimit) {
        phase_ += kTickMs;
        // 64-bit so that a huge period cannot overflow; a period of 0 or
        // less makes every tick a period start.
        if (phase_ >= std::int64_t{settings_.pollingPeriod} * 1000) phase_ = 0;
        return;
    }
    running_ = false;
    end_ = LinkState::End::LinkLost;
    ReleasePort();
    notice_.Show(tarvik_text::kDeviceLinkError);
    program_.Post(tarvik_text::kMonitoringStopped, ProgramState::Severity::Info);
}

bool AcquisitionRun::Poll() {
    if (phase_ == 0) {
        // Every period start asks again, answered or not. What still waits on
        // the line (a late reply, replies queued while the line was down)
        // carries older readings than this period's.
        awaitingReply_ = true;
        port_->DiscardInput();
        SendRequest();
        return false;
    }
    if (!awaitingReply_) return false;

    ++failureCount_;
    Kro7306 protocol;
    std::uint8_t reply[kReplyBytes] = {};
    const std::uint32_t received = port_->Read(reply, kReplyBytes);
    if (received == 0) {
        if (failureCount_ < kFailureLimit) SendRequest();
        return false;
    }
    if (!protocol.CheckReply(reply, received) ||
        !DecodeCurrentValues(protocol.Payload(), protocol.PayloadLength(), readings_))
        return false;  // still awaiting: the next tick reads again
    // Calibration corrections go on the readings as they are accepted, so
    // the store, the humidities and everything after see corrected values.
    if (corrections)
        corrections->ApplyTo(readings_.currentTemperatures.data(), readings_.acceptedMask);
    failureCount_ = 0;
    awaitingReply_ = false;
    return true;
}

void AcquisitionRun::SendRequest() {
    Kro7306 protocol;
    std::uint8_t request[wire_frame::kOverhead + 2];
    const std::uint8_t length = protocol.RequestCurrentValues(request, kRequestAddress);
    port_->Write(request, length);
}

bool AcquisitionRun::StoreSample() {
    const int slot = doc_.SampleCount();
    // The last slot holds a sample no file can take (files hold at most
    // kLastSlot): the store is full before it, unless someone moves it.
    if (slot >= CTarvikDoc::kLastSlot && !(roomWhenFull && roomWhenFull())) return EndFull();
    doc_.StoreTemperatures(slot, readings_.presentMask, readings_.currentTemperatures);
    doc_.HeldChannels()[slot] =
        static_cast<std::uint16_t>(readings_.presentMask & ~readings_.acceptedMask);
    if (derived) derived->DeriveSlot(settings_, slot);
    // Stamps stay 32-bit; readers take their bits as unsigned.
    doc_.SetTimeStamp(slot, static_cast<std::int32_t>(clock_.Now()));
    if (onSampleStored) onSampleStored(slot);
    // A sample moved into a fresh store leaves room behind it.
    return doc_.AdvanceSampleCount() || EndFull();
}

bool AcquisitionRun::EndFull() {
    running_ = false;
    end_ = LinkState::End::StoreFull;
    ReleasePort();
    notice_.Show(tarvik_text::kBufferOverflow);
    return false;
}
