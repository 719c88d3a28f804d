#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acquisitionsettings.h"
#include "channelcorrections.h"
#include "clock.h"
#include "derivedseries.h"
#include "inifile.h"
#include "linkstate.h"
#include "notice.h"
#include "openedline.h"
#include "programstate.h"
#include "readings.h"
#include "serialline.h"
#include "tarvikdoc.h"

// An acquisition run: polls the instrument for its current values once per
// polling period and stores one sample per answer in the document.
//
// The run does no timing of its own. Whoever owns the 250 ms timer (a QTimer
// in the window, a loop in the command-line tool, direct calls in tests):
//   - starts the timer when Start() leaves Running() true,
//   - calls Tick() every kTickMs,
//   - stops the timer when Running() is false after a Tick() (failure limit
//     or full store) and when it calls Stop() itself.
// A tick blocks for the serial read, at most 650 ms when nothing answers;
// ticks falling due meanwhile should not be queued.
//
// A request goes out on the tick where the period phase is 0; the following
// ticks read up to 60 bytes until a valid reply arrives. Ten read attempts in
// a row without one end the run ("Ошибка связи с устройством"); so does a
// full store ("Переполнение буфера данных"). Notices go through Notice, pane
// lines through ProgramState::Post.
class AcquisitionRun {
public:
    static constexpr int kTimerId = 10000;
    static constexpr int kTickMs = 250;
    static constexpr int kStartStopCommand = 32772;
    static constexpr int kResetCommand = 32773;
    static constexpr std::uint16_t kRequestAddress = 0xFFFF;
    static constexpr int kReplyBytes = 60;
    static constexpr int kFailureLimit = 10;

    AcquisitionRun(CTarvikDoc& doc, const AcquisitionSettings& settings, Readings& readings,
                   ProgramState& program, SerialLine& line, CIniFile& iniFile, Notice& notice,
                   const Clock& clock);
    ~AcquisitionRun();  // releases an open port without a message
    AcquisitionRun(const AcquisitionRun&) = delete;
    AcquisitionRun& operator=(const AcquisitionRun&) = delete;

    // Opens the port named in ComPort.ini (InitComPort, OpenByNumber).
    // On failure the port has shown its notice and " Ошибка при обращении к
    // порту" is posted as an error. Returns Running(). The store is not
    // cleared: new samples follow the stored ones.
    bool Start();
    // The same on an explicit port: "COMn" or a device path, and a speed
    // text of the speed list ("9600"); the command-line tool's way in.
    bool Start(const std::string& portName, const std::string& speedText);
    // Closes the port and posts " Мониторинг остановлен"; nothing when idle.
    void Stop();
    // One 250 ms step of the run; nothing when idle.
    void Tick();
    // Command 32773: clears the store (count 0, all slots empty). A running
    // run goes on and writes its next sample into slot 0. The window also
    // resets the scroll extent to 100 x 100 and lays the graph out.
    void Reset();

    bool Running() const { return running_; }
    // Read attempts in a row without a valid reply.
    std::int32_t FailureCount() const { return failureCount_; }
    // Running or not, answered or failing, and why the last run ended.
    LinkState Link() const;
    // Milliseconds into the polling period; 0 sends the request.
    std::int32_t Phase() const { return phase_; }
    bool AwaitingReply() const { return awaitingReply_; }

    // What a tick does with a valid reply, once the readings are decoded into
    // the state: stores the current temperatures of the present channels in
    // slot SampleCount(), which of them are held (present, not accepted),
    // the humidities, the time stamp, and advances the count. When that slot
    // is the last one, no file could hold the sample: unless roomWhenFull
    // says it has a place, nothing is stored, the run ends with the overflow
    // notice and the result is false. Public for benchmarks and tests.
    bool StoreSample();

    // Called with the slot of each stored sample, before the count advances
    // (the window redraws the curves and labels here).
    std::function<void(int slot)> onSampleStored;
    // Whether a sample arriving at a full store has a place all the same
    // (the tool's store rotation moves it into a fresh store); no when null.
    std::function<bool()> roomWhenFull;
    // Applied to every accepted reading of a valid reply; none when null.
    const ChannelCorrections* corrections = nullptr;
    // Derives each stored sample's humidities and dew points with the
    // settings' parameters; none when null.
    DerivedSeries* derived = nullptr;

private:
    bool BeginRun(std::unique_ptr<OpenedLine> port);
    void ReleasePort();
    bool Poll();  // true when a valid reply has been decoded
    void SendRequest();
    bool EndFull();  // the run ends on a full store: false

    CTarvikDoc& doc_;
    const AcquisitionSettings& settings_;
    Readings& readings_;
    ProgramState& program_;
    SerialLine& line_;
    CIniFile& iniFile_;
    Notice& notice_;
    const Clock& clock_;
    std::unique_ptr<OpenedLine> port_;  // while a run goes
    bool running_ = false;
    std::int32_t phase_ = 0;
    std::int32_t failureCount_ = 0;
    bool awaitingReply_ = false;
    LinkState::End end_ = LinkState::End::None;
};
