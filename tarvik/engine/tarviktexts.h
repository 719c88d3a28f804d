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

// The capture journal: the question at start (count, first and last
// sample as "ДД.ММ.ГГГГ ЧЧ:ММ:СС"), the message pane lines and the
// question before closing with unsaved samples.
inline constexpr const char* kRestoreQuestion =
    "Найдены измерения, не сохранённые при прошлом завершении программы (%d отсчётов, с %s по "
    "%s). Восстановить?";
inline constexpr const char* kJournalRestored =
    " Восстановлены измерения прошлого сеанса: %d отсчётов";
inline constexpr const char* kJournalDropped = ", повреждённых записей отброшено: %d";
inline constexpr const char* kJournalOff = " Журнал измерений не ведётся: ";
inline constexpr const char* kJournalInUse = "журнал используется другой запущенной программой";
inline constexpr const char* kSaveBeforeExit = "Сохранить измерения перед выходом?";

}  // namespace tarvik_text
