/*
 * Holds the program's commands and the tool bar's order as constant tables, so that menus, buttons
 * and shortcuts can be built from data. A command's number ties the two together: the tool bar
 * table lists numbers only, and FindCommand() leads from a number to the row with its texts, icon,
 * keys and conditions. Nothing here carries out a command or works out its state; a row merely
 * names the condition that enables it and the state its check mark shows.
 */
#include "commandtable.h"

#include <array>

namespace tarvik_command {
namespace {

// Fields go by position: number, item text, prompt, tool tip, icon, keys, then the enabling
// condition and the check mark. A row that stops after the keys is always enabled and has no check
// mark; one that needs a check mark must spell out Enabled::Always before it. Keys shown after the
// tab in an item text are repeated in the keys field, so change both together. The open command
// has its own tool tip because the text derived from its item would keep the dots: "Открыть..."
// instead of "Открыть".
constexpr std::array kCommands = {
    Command{kFileOpen, "&Открыть...\tCtrl+O", "Открытие файла", "Открыть", ":/icons/open.svg",
            "Ctrl+O"},
    Command{kFileSave, "Со&хранить\tCtrl+S", "Сохранение ", "", ":/icons/save.svg", "Ctrl+S"},
    Command{kExport, "Сохранить в формате Exel", "Сохранение в файла в формате Exel", "",
            ":/icons/export.svg", ""},
    Command{kReadArchive, "Считать архив", "Считать архив", "", ":/icons/archive.svg", ""},
    Command{kExit, "В&ыход", "Завершение работы приложения с запросом на сохранение документов", "",
            "", ""},
    Command{kStatusBar, "&Строка состояния", "Показать или скрыть строку состояния", "", "", "",
            Enabled::Always, Checked::StatusBarShown},
    Command{kCustomize, "Настройка...", "", "", "", ""},
    Command{kLookBlue, "&Голубой стиль", "", "", "", "", Enabled::Always, Checked::Look},
    Command{kLookBlack, "Ч&ерный стиль", "", "", "", "", Enabled::Always, Checked::Look},
    Command{kLookSilver, "&Серебристый стиль", "", "", "", "", Enabled::Always, Checked::Look},
    Command{kLookAqua, "&Зеленовато-голубой стиль", "", "", "", "", Enabled::Always, Checked::Look},
    Command{kPortSettings, "Настройка порта", "Установка параметра  внешнего порта", "",
            ":/icons/port.svg", ""},
    Command{kPollingPeriod, "Период опроса", "Период опроса прибора", "", ":/icons/period.svg", "",
            Enabled::WhenIdle},
    Command{kYAxis, "Парметры координат", "Установка минимума и максимума по оси Y", "",
            ":/icons/yaxis.svg", ""},
    Command{kHumidityParameters, "Параметры влажности", "Установка параметров влажности", "",
            ":/icons/humidityparams.svg", ""},
    Command{kChannelLimits, "Пределы каналов...",
            "Пределы температуры и влажности каналов для тревоги", "", "", ""},
    Command{kTemperatureMode, "Температуры", "", "", ":/icons/temperaturemode.svg", "",
            Enabled::Always, Checked::TemperatureMode},
    Command{kHumidityMode, "Влажности", "Мониторинг влажности", "", ":/icons/humiditymode.svg", "",
            Enabled::Always, Checked::HumidityMode},
    Command{kStartStop, "Старт", "Запуск Мониторинга", "", ":/icons/start.svg", "", Enabled::Always,
            Checked::Running},
    Command{kReset, "Сброс", "Сброс данных мониторинга", "", ":/icons/reset.svg", ""},
    Command{kCurrentTemperature, "Текущая температура",
            "Вывод текущих данных каналов по температуре", "", ":/icons/currenttemperature.svg", "",
            Enabled::Always, Checked::CurrentTemperatureShown},
    Command{kCurrentHumidity, "Текущая Влажность", "Вывод текущих данных каналов по влажности", "",
            ":/icons/currenthumidity.svg", "", Enabled::Always, Checked::CurrentHumidityShown},
    Command{kAutoScroll, "Автопрокрутка", "Автопрокрутка графика", "", ":/icons/autoscroll.svg", "",
            Enabled::Always, Checked::AutoScroll},
    Command{kChannelSetup, "Настройка каналов", "Настройка каналов", "", ":/icons/channels.svg", "",
            Enabled::Always, Checked::ChannelSetupShown},
    Command{kStretch, "Растянуть", "Растянуть график по горизонтали", "", ":/icons/stretch.svg",
            ""},
    Command{kCompress, "Сжать", "Сжать график по горизонтали", "", ":/icons/compress.svg", ""},
    Command{kAbout, "&О проекте Tarvik...",
            "Вывод сведений о программе, ее версии и авторских правах", "", "", ""},
    Command{kManual, "Руководство пользователя", "Руководство пользователя", "",
            ":/icons/manual.svg", "", Enabled::WhenManualExists},
    Command{kDewPointMode, "Точка росы", "Мониторинг точки росы", "", "", "", Enabled::Always,
            Checked::DewPointMode},
    Command{kCurrentDewPoint, "Текущая точка росы", "Вывод текущих точек росы каналов", "", "", "",
            Enabled::Always, Checked::CurrentDewPointShown},
    Command{kExportUtf8, "Экспорт CSV (UTF-8)...",
            "Сохранение в CSV для LibreOffice, pandas и R: UTF-8, запятые, десятичные точки", "",
            "", ""},
    Command{kChannelCorrections, "Поправки каналов...",
            "Поправки каналов по свидетельству о калибровке", "", "", ""},
    Command{kWebAccess, "Веб-доступ...",
            "Просмотр текущих значений в браузере и для Prometheus по сети", "", "", ""},
    // Keys only.
    Command{kFileNew, "", "", "", "", "Ctrl+N"},
    Command{kFilePrint, "", "", "", "", "Ctrl+P"},
    Command{kEditUndo, "", "", "", "", "Ctrl+Z;Alt+Backspace", Enabled::Never},
    Command{kEditCut, "", "", "", "", "Ctrl+X;Shift+Del", Enabled::Never},
    Command{kEditCopy, "", "", "", "", "Ctrl+C;Ctrl+Ins", Enabled::Never},
    Command{kEditPaste, "", "", "", "", "Ctrl+V;Shift+Ins", Enabled::Never},
    Command{kNextPane, "", "", "", "", "F6"},
    Command{kPreviousPane, "", "", "", "", "Shift+F6"},
};

// Every number other than 0 needs a row in kCommands, or FindCommand() gives null for it. The
// buttons have no text of their own here, so a command added to the bar should also have an icon
// in its row, as all the present ones do. The closing 0 is intended: it divides these buttons from
// the one added after them.
constexpr std::array kToolBarButtons = {
    kFileSave,
    kExport,
    kReadArchive,
    kFileOpen,
    kManual,
    0,
    kCompress,
    kStretch,
    0,
    kYAxis,
    kPollingPeriod,
    kHumidityParameters,
    kPortSettings,
    0,
    kHumidityMode,
    kTemperatureMode,
    kStartStop,
    kReset,
    0,
    kChannelSetup,
    0,
    kCurrentTemperature,
    kCurrentHumidity,
    kAutoScroll,
    0,  // the measuring cursors' button follows (mainfrmanalysis.cpp)
};

}  // namespace

// The span views the constant table, which lives as long as the program, so callers may keep it or
// pointers to its rows.
std::span<const Command> Commands() {
    return kCommands;
}

// Callers must be ready for null: 215 finds the row of the blue look, while 210, the default look,
// has no row and gives null.
const Command* FindCommand(int number) {
    // A plain scan, enough for a table this short. Numbers must stay unique, since a second row
    // with the same number would never be found.
    for (const Command& command : kCommands)
        if (command.number == number) return &command;
    return nullptr;
}

// Separators come along as 0, so a caller has to test for 0 before looking a number up.
std::span<const int> ToolBarLayout() {
    return kToolBarButtons;
}

}  // namespace tarvik_command
