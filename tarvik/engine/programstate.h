#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "channels.h"
#include "clock.h"
#include "inifile.h"

// Values the whole of Tarvik shares: channel colours, the enabled-channel
// mask, the marks by which the properties pane and the channel setup dialog
// keep in step, and the message waiting for the message pane.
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

    // Hands a line to the message pane: "HH:MM:SS " + text becomes the
    // pending message (replacing any earlier one) and the severity's mark is
    // set; the other marks stay as they are. Then the listener, if any, gets
    // the line.
    void Post(const std::string& text, Severity severity);

    std::array<unsigned long, kChannelCount> colors{};  // COLORREF 0x00BBGGRR, channel 1 first
    bool settingsChanged = false;            // set by the setup dialog, cleared by the pane
    bool paneEdited = false;                 // set by the pane, cleared by the setup dialog
    bool errorMark = false;
    bool warningMark = false;
    bool infoMark = false;
    std::string pendingMessage;
    std::int32_t enabledMask = kAllChannels;  // bit k: channel k + 1 drawn and offered for saving

    // Called after every post with the full line; the command-line tool
    // prints posts to standard error through it.
    std::function<void(const std::string& line, Severity severity)> onPost;

private:
    const Clock& clock_;
};
