#pragma once

// Every text Tarvik shows or writes, exactly as the user sees it. The window
// adds its own texts here too, so one file holds them all.
namespace tarvik_text {

// Message pane lines (each follows the "HH:MM:SS " time stamp; the leading
// space is part of the text).
inline constexpr const char* kMonitoringStarted = " Запущен мониторинг";
inline constexpr const char* kMonitoringStopped = " Мониторинг остановлен";
inline constexpr const char* kPortAccessError = " Ошибка при обращении к порту";

// Message boxes.
inline constexpr const char* kDeviceLinkError = "Ошибка связи с устройством";
inline constexpr const char* kBufferOverflow = "Переполнение буфера данных";
inline constexpr const char* kFileError = "Ошибка файла";
inline constexpr const char* kFileOpenError =
    "Ошибка открытия файла. Возможно он используется другими приложениями";
inline constexpr const char* kFileAccessError =
    "Ошибка при обращении к файлу. Возможно он используется другими приложениями";

// Third header line of the spreadsheet export (UTF-8 here; written in 1251).
inline constexpr const char* kExportColumns =
    "№ Зап.;Дата;Время;Канал 1;Канал 2;Канал 3;Канал 4;Канал 5;Канал 6;Канал 7;Канал 8;"
    "Канал 9;Канал 10;";

}  // namespace tarvik_text

// The time chart: caption lines, read-out units and the graph's pop-up menu.
namespace tarvik_text {

inline constexpr const char* kCaptionTime = "Время             ";
inline constexpr const char* kCaptionTemperature = "Температура  ";
inline constexpr const char* kCaptionHumidity = "Влажность  ";
inline constexpr const char* kCaptionTail = "      ";  // wipes the rest of a longer text
inline constexpr const char* kDegreesSuffix = "гр.с";
inline constexpr const char* kPercentSuffix = " %";
inline constexpr const char* kEditMenu = "Редактировать";
inline constexpr const char* kEditCut = "&Вырезать\tCtrl+X";
inline constexpr const char* kEditCopy = "&Копировать\tCtrl+C";
inline constexpr const char* kEditPaste = "Вст&авить\tCtrl+V";

}  // namespace tarvik_text
