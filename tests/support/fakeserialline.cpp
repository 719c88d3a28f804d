#include "fakeserialline.h"

#include <algorithm>
#include <cstring>

#include "commontexts.h"
#include "comport.h"
#include "speedlist.h"

void FakeSerialLine::QueueSilence(int count) {
    for (int i = 0; i < count; ++i) reads_.emplace_back();
}

void FakeSerialLine::QueueSplit(const Bytes& reply, std::size_t at) {
    at = std::min(at, reply.size());
    const auto middle = reply.begin() + static_cast<std::ptrdiff_t>(at);
    reads_.emplace_back(reply.begin(), middle);
    reads_.emplace_back(middle, reply.end());
}

PortHandle FakeSerialLine::OpenPortByNumber(int portIndex, int speedIndex) {
    return OpenPort(CComPort::PortName(portIndex), SpeedText(speedIndex));
}

PortHandle FakeSerialLine::OpenPort(const std::string& portName, const std::string& speedText) {
    ++opens;
    openedName = portName;
    openedSpeed = speedText;
    if (failOpen || open_) {  // no sharing: a second open fails too
        if (notice_ != nullptr) notice_->Show(kPortAccessErrorPrefix + portName);
        return INVALID_PORT_HANDLE;
    }
    open_ = true;
    lineFailed_ = false;
    waiting_.clear();  // the real port discards what waits at open, too
    return kHandle;
}

std::uint32_t FakeSerialLine::WriteBytes(PortHandle handle, const std::uint8_t* buffer,
                                         std::uint32_t count) {
    if (!Usable(handle)) return 0;
    writes.emplace_back(buffer, buffer + count);
    unanswered_.insert(unanswered_.end(), buffer, buffer + count);
    return count;
}

std::uint32_t FakeSerialLine::ReadBlock(PortHandle handle, std::uint8_t* buffer,
                                        std::uint32_t count) {
    ++readCalls;
    if (!Usable(handle)) return 0;
    Bytes bytes;
    if (!waiting_.empty()) {  // what has arrived comes first
        bytes.swap(waiting_);
    } else if (!reads_.empty()) {
        bytes = std::move(reads_.front());
        reads_.pop_front();
    } else if (responder) {
        bytes = responder(unanswered_);
    }
    unanswered_.clear();
    const std::size_t wanted = count & 0xFFFF;
    if (bytes.size() > wanted) {  // the rest waits for the next read
        waiting_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(wanted), bytes.end());
        bytes.resize(wanted);
    }
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<std::uint32_t>(bytes.size());
}

void FakeSerialLine::DiscardInput(PortHandle handle) {
    if (!Usable(handle)) return;
    ++discards;
    waiting_.clear();
}

void FakeSerialLine::ClosePort(PortHandle handle) {
    if (handle != kHandle || !open_) return;
    ++closes;
    open_ = false;
}
