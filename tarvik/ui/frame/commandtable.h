#pragma once

#include <span>

// Tarvik's command numbers and, for each command that has a menu item or a
// tool bar button, its texts and icon. The main frame builds one QAction per
// entry; the action's objectName is the number.
namespace tarvik_command {

inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 57603;
inline constexpr int kFilePrint = 57607;
inline constexpr int kExport = 32804;
inline constexpr int kReadArchive = 32807;
inline constexpr int kExit = 57665;
inline constexpr int kPaneList = 59392;
inline constexpr int kStatusBar = 59393;
inline constexpr int kCustomize = 126;
inline constexpr int kPortSettings = 32771;
inline constexpr int kPollingPeriod = 32774;
inline constexpr int kYAxis = 32777;
inline constexpr int kHumidityParameters = 32780;
inline constexpr int kChannelLimits = 32812;
inline constexpr int kDewPointMode = 32830;
inline constexpr int kCurrentDewPoint = 32831;
inline constexpr int kExportUtf8 = 32832;
inline constexpr int kChannelCorrections = 32833;
inline constexpr int kWebAccess = 32834;
inline constexpr int kTemperatureMode = 32791;
inline constexpr int kHumidityMode = 32779;
inline constexpr int kStartStop = 32772;
inline constexpr int kReset = 32773;
inline constexpr int kCurrentTemperature = 32783;
inline constexpr int kCurrentHumidity = 32784;
inline constexpr int kAutoScroll = 32785;
inline constexpr int kChannelSetup = 32778;
inline constexpr int kStretch = 32776;
inline constexpr int kCompress = 32775;
inline constexpr int kAbout = 57664;
inline constexpr int kManual = 32809;
inline constexpr int kEditUndo = 57643;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditPaste = 57637;
inline constexpr int kNextPane = 57680;
inline constexpr int kPreviousPane = 57681;
inline constexpr int kFirstLook = 205;
inline constexpr int kLastLook = 219;
inline constexpr int kLookBlue = 215;
inline constexpr int kLookBlack = 216;
inline constexpr int kLookSilver = 217;
inline constexpr int kLookAqua = 218;
inline constexpr int kDefaultLook = 210;
inline constexpr int kToolBar = 129;
inline constexpr int kMessagePane = 149;
inline constexpr int kPropertiesPane = 150;
inline constexpr int kStatusBarWindow = 59393;

// When a command can be chosen.
enum class Enabled : unsigned char {
    Always,
    WhenIdle,          // not while a run goes on
    WhenManualExists,  // the manual's file was found
    Never,             // nothing serves it: it stays disabled, and so do its keys
};

// What a command's check mark shows; None: the command has none.
enum class Checked : unsigned char {
    None,
    Running,
    TemperatureMode,
    HumidityMode,
    DewPointMode,
    AutoScroll,
    ChannelSetupShown,
    CurrentTemperatureShown,
    CurrentHumidityShown,
    CurrentDewPointShown,
    StatusBarShown,
    Look,  // the visual style in use is this command's
};

struct Command {
    int number;
    const char* text;     // the menu item text, "\t" and the keys included
    const char* prompt;   // status bar prompt; empty when the command has none
    const char* toolTip;  // empty: the item text without "&" and keys
    const char* icon;     // resource path of the tool bar image, or empty
    const char* keys;     // shortcuts, ";"-separated, in QKeySequence's portable form
    Enabled enabled = Enabled::Always;
    Checked checked = Checked::None;
};

// Every command with a menu item, a tool bar button or a key, in no
// particular order.
std::span<const Command> Commands();

// The row of a command number; the looks without a menu item (and any
// other number) have none.
const Command* FindCommand(int number);

// The tool bar "Стандартный" from left to right; 0 is a separator.
std::span<const int> ToolBarLayout();

}  // namespace tarvik_command
