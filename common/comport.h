#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "notice.h"
#include "openedline.h"
#include "serialline.h"

// Where the port tells its line-error texts ("WF error 5\n"), why a device is
// no serial port and why it may not be opened: the owner decides (standard
// output in the window programs, the log on standard error in the
// command-line tool). Without one those texts are dropped.
using LineErrorSink = std::function<void(const std::string& text)>;

// The serial port the instrument hangs on: opened by name and speed, set to
// raw 8N1 with the instrument's read time-outs, then plain blocking reads
// and writes on the opened line, which closes the port when it goes.
//
// The opened line reads up to the low 16 bits of count bytes: a read returns
// when they have all come, after a 50 ms gap following a byte, or after
// 50 + 10 * count ms. A failed write tells "WF error %d\n" to the sink.
// The read time-outs of an opened line; the instrument's unless a test
// stretches them to judge the rule with wide margins on a busy machine.
struct SerialReadTimeouts {
    std::chrono::milliseconds byteGap{50};
    std::chrono::milliseconds totalConstant{50};
    std::chrono::milliseconds totalPerByte{10};
};

class CComPort : public SerialLine {
public:
    using ReadTimeouts = SerialReadTimeouts;

    explicit CComPort(LineErrorSink lineErrors = {}, ReadTimeouts timeouts = {});
    ~CComPort() override;

    std::unique_ptr<OpenedLine> Open(const std::string& portName, const std::string& speedText,
                                     Notice& notice) override;

private:
    void Tell(const std::string& text) const;

    LineErrorSink lineErrors_;
    ReadTimeouts timeouts_;
};
