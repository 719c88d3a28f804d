#pragma once

#include <QString>

#include "channels.h"
#include "commandtable.h"
#include "utf8text.h"

// Texts and numbers of Tarvik's message pane, channel properties pane and
// channel setup dialog, in one place.

namespace pane_text {

// Message pane.
inline constexpr const char* kAllMessages = "Все Сообщения";
inline constexpr const char* kWarnings = "Предупреждения";
inline constexpr const char* kErrors = "Ошибки";
inline constexpr const char* kCopy = "&Копировать";
inline constexpr const char* kClear = "&Очистить";
inline constexpr const char* kHide = "&Скрыть";

// Channel properties pane.
inline constexpr const char* kSelectorEntry = "Свойства";
inline constexpr const char* kGroupDisplay = "Отображение";
inline constexpr const char* kGroupColors = "Цвета";
inline constexpr const char* kEnabled = "Включен";
inline constexpr const char* kDisabled = "Отключен";
inline constexpr const char* kColorDescription = "Указывает цвет";
inline constexpr const char* kOtherColor = "Другое...";
// Tool tips of the pane's tool bar (ours: the buttons show icons only).
inline constexpr const char* kExpandAll = "Развернуть все";
inline constexpr const char* kAlphabetical = "По алфавиту";
inline constexpr const char* kSpare1 = "Резерв 1";
inline constexpr const char* kSpare2 = "Резерв 2";

// Channel setup dialog.
inline constexpr const char* kSetupTitle = "Настройка каналов";
inline constexpr const char* kExit = "Выход";

// "Канал1" ... "Канал10".
inline constexpr const char* kChannelPrefix = "Канал";

using ::Text;

// Channel k's name, k = 1 ... 10.
inline QString ChannelName(int channel) {
    return Text(kChannelPrefix) + QString::number(channel);
}

}  // namespace pane_text

namespace pane_control {

inline constexpr int kChannels = kChannelCount;

// Message pane: the tab control and its three lists, the delivery timer
// and the context menu's commands.
inline constexpr int kMessageTabs = 1;
inline constexpr int kAllMessagesList = 2;
inline constexpr int kWarningsList = 3;
inline constexpr int kErrorsList = 4;
inline constexpr int kDeliveryTimer = 10011;
inline constexpr int kDeliveryPeriodMs = 300;
inline constexpr int kCopyCommand = tarvik_command::kEditCopy;
inline constexpr int kClearCommand = 57632;
inline constexpr int kHideCommand = 149;

// Channel properties pane: selector, grid, tool bar commands, sync timer.
inline constexpr int kSelector = 1;
inline constexpr int kGrid = 2;
inline constexpr int kToolBar = 183;
inline constexpr int kAlphabeticalCommand = 151;
inline constexpr int kSpare1Command = 152;
inline constexpr int kSpare2Command = 153;
inline constexpr int kExpandAllCommand = 154;
inline constexpr int kSyncTimer = 10000;
inline constexpr int kSyncPeriodMs = 300;

// Channel setup dialog: per channel (index k - 1) the colour button, the
// swatch and the check box; the exit button and the reload timer.
inline constexpr int kSetupDialog = 314;
inline constexpr int kColorButtons[kChannels] = {1005, 1036, 1038, 1040, 1042,
                                                 1044, 1046, 1048, 1050, 1052};
inline constexpr int kSwatches[kChannels] = {1007, 1008, 1009, 1010, 1011,
                                             1012, 1013, 1014, 1015, 1016};
inline constexpr int kCheckBoxes[kChannels] = {1006, 1035, 1037, 1039, 1041,
                                               1043, 1045, 1047, 1049, 1051};
inline constexpr int kExitButton = 2;
inline constexpr int kReloadTimer = 2000;
inline constexpr int kReloadPeriodMs = 500;

}  // namespace pane_control
