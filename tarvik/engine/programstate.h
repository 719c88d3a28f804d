#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "channels.h"
#include "clock.h"
#include "inifile.h"

// Values the whole of Tarvik shares: channel colours, the enabled-channel
// mask, the marks by which the properties pane and the channel setup dialog
// keep in step, and the messages waiting for the message pane.
class ProgramState {
public:
    enum class Severity { Error, Warning, Info };

    static constexpr std::int32_t kAllChannels = kAllChannelsMask;

    // Colours start at CIniFile's defaults; the window program calls
    // LoadColors() at start-up (the command-line tool does not, so it
    // never creates Color.ini).
    explicit ProgramState(const Clock& clock = SystemClock::Instance());

    // Fills the colour table from Color.ini (creating it with the defaults
    // when it is missing). Returns InitColor's result.
    bool LoadColors(CIniFile& iniFile);

    // A line waiting for the message pane.
    struct PendingLine {
        std::string text;
        Severity severity;
    };
    // At most this many lines wait; past it the oldest goes (only a program
    // without a message pane, which never takes them, gets this far).
    static constexpr std::size_t kMaxPendingLines = 1000;

    // Hands a line to the message pane: "HH:MM:SS " + text joins the lines
    // waiting for delivery and becomes the pending message (the latest post),
    // and the severity's mark is set; the other marks stay as they are. Then
    // the listener, if any, gets the line.
    void Post(const std::string& text, Severity severity);
    // Queues a line as it stands, its time included (lines kept from an
    // earlier run); the listener does not hear it.
    void Enqueue(const std::string& line, Severity severity);
    // The waiting lines, oldest first; the queue and the marks are cleared.
    std::deque<PendingLine> TakePendingLines();

    std::array<unsigned long, kChannelCount> colors{};  // COLORREF 0x00BBGGRR, channel 1 first
    bool settingsChanged = false;  // set by the setup dialog, cleared by the pane
    bool paneEdited = false;       // set by the pane, cleared by the setup dialog
    bool errorMark = false;
    bool warningMark = false;
    bool infoMark = false;
    std::string pendingMessage;               // the latest line posted
    std::int32_t enabledMask = kAllChannels;  // bit k: channel k + 1 drawn and offered for saving

    // Called after every post with the full line; the command-line tool
    // prints posts to standard error through it.
    std::function<void(const std::string& line, Severity severity)> onPost;

    // The clock that stamps the posts.
    const Clock& PostClock() const { return clock_; }

private:
    const Clock& clock_;
    std::deque<PendingLine> pendingLines_;
};
