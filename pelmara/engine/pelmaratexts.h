#pragma once

#include "maker.h"

// Every text the archive reader shows or writes, in one place.
namespace pelmara_text {

// Archive reading run
inline constexpr const char* kWaitForRun = "Дождитесь окончания предущего сеанса";
inline constexpr const char* kNotAnInteger = "Введите целое число.";
inline constexpr const char* kFirstAboveLast = "ОШИБКА! минимальная запись больше максимальной";
inline constexpr const char* kPortError = "Ошибка порта";
inline constexpr const char* kNoFileName = "ОШИБКА! Не задано имя файла";
inline constexpr const char* kReading = "Идет считывание архива";
inline constexpr const char* kLinkError = "Ошибка связи с устройством";
inline constexpr const char* kComPortError = "Ошибка COM порта";
inline constexpr const char* kFinished = "Считывание архива завершено";
// File errors: prefix, the file name, ": ", the system's reason.
inline constexpr const char* kCannotCreateFile = "Не удалось создать файл ";
inline constexpr const char* kCannotWriteFile = "Ошибка записи в файл ";
inline constexpr const char* kCannotWriteSettings = "Не удалось сохранить настройки порта в ";
// Status after a line could not be appended.
inline constexpr const char* kWriteStopped = "Ошибка записи в файл. Считывание прервано";

// Output file header (UTF-8 here, written in Windows-1251).
inline constexpr const char* kHeader =
    "№ Зап.;Время;Дата;Канал 1;Канал 2;Канал 3;Канал 4;Канал 5;Канал 6;Канал 7;Канал 8;"
    "Канал 9;Канал 10;";
inline constexpr int kHeaderChars = 99;        // ten-channel model
inline constexpr int kHeaderChars7306_8 = 81;  // up to "Канал 8"

// Dialog
inline constexpr const char* kTitle = "Pelmara";
inline constexpr const char* kStart = "Старт";
inline constexpr const char* kExit = "Выход";
inline constexpr const char* kPortGroup = "Настройка порта";
inline constexpr const char* kDeviceLabel = "Тип прибора";
inline constexpr const char* kDevice7306 = "КЛВ 7306";
inline constexpr const char* kDevice7306_8 = "КЛВ 7306-8";
inline constexpr const char* kFileTypeLabel = "Тип файла";
inline constexpr const char* kFileTypeCsv = "Документ Exel (*csv)";
inline constexpr const char* kFileTypeTxt = "Текстовый документ (*txt)";
inline constexpr const char* kBrowse = "Обзор";
inline constexpr const char* kRecordsFrom = "Считать записи с";
inline constexpr const char* kRecordsTo = "по";
inline constexpr const char* kDefaultFileName = "Arhive.csv";
inline constexpr const char* kPatternCsv = "*.csv";
inline constexpr const char* kPatternTxt = "*.txt";
// Status after a run ended early by its owner (the tool's Ctrl+C).
inline constexpr const char* kInterrupted = "Считывание архива прервано";
// The working folder (ComPort.ini, the output file) cannot be written:
// + the folder and the system's reason.
inline constexpr const char* kWorkFolderProblem = "В рабочую папку нельзя записывать: ";
inline constexpr const char* kFileInUse =
    "Ошибка при обращении к файлу. Возможно он используется другими приложениями";

// The archive as a measurement file for Tarvik, at the dialog's foot.
inline constexpr const char* kSaveKrFile = "Сохранить также файл .kr";
inline constexpr const char* kOpenInTarvik = "Открыть в Tarvik";
inline constexpr const char* kMeasurementSuffix = ".kr";
inline constexpr const char* kTarvikProgram = "tarvik";
// Status texts after the run's own: "; " and one of these.
inline constexpr const char* kKrWritten = "файл ";           // + name + " записан"
inline constexpr const char* kKrWrittenEnd = " записан";
inline constexpr const char* kKrSamples = ", отсчётов: ";    // + count
inline constexpr const char* kKrNotWritten = "файл .kr не записан: ";  // + the reason
inline constexpr const char* kKrSkipped = "пропущено групп: ";  // + count + first of them
inline constexpr const char* kKrSkippedFirst = ", первая с записи ";
inline constexpr const char* kKrNoDate = " (время не является датой)";
inline constexpr const char* kKrOutOfRange = " (время вне 1970–2106 гг.)";
inline constexpr const char* kTarvikNotStarted = "Не удалось запустить ";  // + the path tried

// About box
inline constexpr const char* kAboutMenuItem = "&О проекте Pelmara...";
inline constexpr const char* kAboutTitle = "О проекте Pelmara";
inline constexpr const char* kAboutVersion = "Pelmara, версия " KLV_PELMARA_VERSION;
inline constexpr const char* kAboutPurpose = "Программное обеспечение для КЛВ 7306";
inline constexpr const char* kAboutOk = "ОК";

// Ours: the calibration corrections of Tarvik's working folder.
inline constexpr const char* kApplyCorrections = "Применить поправки (Corrections.ini)";

}  // namespace pelmara_text
