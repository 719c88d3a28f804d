#pragma once

#include "russianplural.h"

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

// The main window.
inline constexpr const char* kTitle = "Tarvik";            // message boxes, settings file
inline constexpr const char* kFrameTitle = "v3.0 ";        // the caption's frame part
inline constexpr const char* kDefaultDocName = " Tarvik";  // the caption's document part
inline constexpr const char* kReady = "Готово";
inline constexpr const char* kCapsLock = "CAP";
inline constexpr const char* kNumLock = "NUM";
inline constexpr const char* kScrollLock = "SCRL";
inline constexpr const char* kStandardToolBar = "Стандартный";
inline constexpr const char* kCustomize = "Настройка...";
inline constexpr const char* kMessagePane = "Сообщения";
inline constexpr const char* kPropertiesPane = "Свойства";
inline constexpr const char* kStart = "Старт";
inline constexpr const char* kStop = "Стоп";

// Menus.
inline constexpr const char* kMenuFile = "&Файл";
inline constexpr const char* kMenuView = "&Вид";
inline constexpr const char* kMenuPanes = "&Панели инструментов и закрепляемые окна";
inline constexpr const char* kMenuLook = "Вид приложения";
inline constexpr const char* kMenuSettings = "Настройка";
inline constexpr const char* kMenuControl = "Управление";
inline constexpr const char* kMenuMonitoring = "Мониторинг";
inline constexpr const char* kMenuScale = "Масштаб";
inline constexpr const char* kMenuHelp = "&Справка";

// The About box.
inline constexpr const char* kAboutTitle = "О проекте Tarvik";
inline constexpr const char* kAboutVersion = "Tarvik версия 3.0";
inline constexpr const char* kAboutPurpose = "Программное обеспечение для КЛВ 7306";
inline constexpr const char* kOk = "ОК";  // Cyrillic, as the About box has it

// The channel choice before a save.
inline constexpr const char* kSavePreviewTitle = "Параметры сохранения";
inline constexpr const char* kSavePreviewOk = "OK";  // Latin, as this dialog has it
inline constexpr const char* kChannelPrefix = "Канал";

// File dialogs and documents the program opens.
inline constexpr const char* kMeasurementPattern = "*.kr";
inline constexpr const char* kMeasurementSuffix = "kr";
inline constexpr const char* kExportPattern = "*.csv";
inline constexpr const char* kExportSuffix = "csv";
inline constexpr const char* kManualFile = "Tarvik.pdf";
inline constexpr const char* kArchiveReaderProgram = "pelmara";
// The message pane line when the archive reader cannot be started; the path
// tried follows.
inline constexpr const char* kArchiveReaderNotStarted =
    " Не удалось запустить программу чтения архива: ";
// The message pane line when the manual cannot be shown; its path follows.
inline constexpr const char* kManualNotShown =
    " Не удалось открыть руководство пользователя (нужны xdg-utils и программа просмотра PDF): ";

// The capture journal: the question at start (count, first and last
// sample as "ДД.ММ.ГГГГ ЧЧ:ММ:СС"), the message pane lines and the
// question before closing with unsaved samples.
inline constexpr RussianNoun kSampleNoun = {"отсчёт", "отсчёта", "отсчётов"};
inline constexpr const char* kRestoreQuestion =
    "Найдены измерения, не сохранённые при прошлом завершении программы (%s, с %s по "
    "%s). Восстановить?";
inline constexpr const char* kJournalRestored = " Восстановлены измерения прошлого сеанса: %s";
inline constexpr const char* kJournalDropped = ", повреждённых записей отброшено: %d";
inline constexpr const char* kJournalHeaderDamaged = ", заголовок журнала был повреждён";
inline constexpr const char* kJournalStopped =
    ", чтение остановлено на длинном ряду повреждённых записей";
// A journal with nothing to restore that is not a clean empty one: what was
// found, and where it went (it is not offered again).
inline constexpr const char* kJournalUnreadable = " Журнал измерений %s не восстановлен: %s; %s";
inline constexpr const char* kJournalEmptyFile = "файл пуст";
inline constexpr const char* kJournalBadHeader = "заголовок повреждён, целых записей нет";
inline constexpr const char* kJournalBadRecords = "все записи повреждены";
inline constexpr const char* kJournalMovedAside = "он перенесён в %s";
inline constexpr const char* kJournalNotMoved = "перенести его не удалось: %s";
// A journal of another version is left for the program that wrote it.
inline constexpr const char* kJournalOtherVersion =
    " Журнал измерений %s записан другой версией программы (версия формата %d) и оставлен как есть";
// The working folder (settings, output files) cannot be written: + the
// folder and the system's reason.
inline constexpr const char* kWorkFolderProblem = " В рабочую папку нельзя записывать: ";
inline constexpr const char* kJournalOff = " Журнал измерений не ведётся: ";
inline constexpr const char* kJournalInUse = "журнал используется другой запущенной программой";
inline constexpr const char* kSaveBeforeExit = "Сохранить измерения перед выходом?";
// The same question before "Открыть" and "Сброс" replace unsaved samples.
inline constexpr const char* kSaveBeforeOpen = "Сохранить измерения перед открытием файла?";
inline constexpr const char* kSaveBeforeReset = "Сохранить измерения перед сбросом?";
// "Открыть" during a run: the run stops before the file replaces the store.
inline constexpr const char* kSaveBeforeOpenStopping =
    "Открытие файла остановит мониторинг. Сохранить измерения перед открытием файла?";
// A restored session brings its humidity parameters when they differ from
// those in force: wet channel number, coefficient, pressure.
inline constexpr const char* kHumidityRestored =
    " Параметры влажности восстановленного сеанса: влажный канал Канал%d, коэффициент %.3f, "
    "давление %.3f";
// An opened file none of whose channels was shown: its channels, now shown.
inline constexpr const char* kFileChannelsShown =
    " В файле нет ни одного показанного канала; показаны его каналы: ";

}  // namespace tarvik_text

// The time chart: caption lines, read-out units and the graph's pop-up menu.
namespace tarvik_text {

inline constexpr const char* kCaptionTime = "Время             ";
inline constexpr const char* kCaptionTemperature = "Температура  ";
inline constexpr const char* kCaptionHumidity = "Влажность  ";
inline constexpr const char* kCaptionDewPoint = "Точка росы  ";
inline constexpr const char* kCaptionTail = "      ";  // wipes the rest of a longer text
inline constexpr const char* kDegreesSuffix = "гр.с";
inline constexpr const char* kPercentSuffix = " %";
inline constexpr const char* kEditMenu = "Редактировать";
inline constexpr const char* kEditCut = "&Вырезать\tCtrl+X";
inline constexpr const char* kEditCopy = "&Копировать\tCtrl+C";
inline constexpr const char* kEditPaste = "Вст&авить\tCtrl+V";

}  // namespace tarvik_text
