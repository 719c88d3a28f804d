#pragma once

// The texts of Tarvik's settings dialogs and current-value windows, exactly
// as the user sees them.
namespace dialog_text {

// Shared by the dialogs.
inline constexpr const char* kSave = "Сохранить";
inline constexpr const char* kExit = "Выход";

// Port settings.
inline constexpr const char* kPortTitle = "Установка порта";
inline constexpr const char* kPortLabel = "ComPort";
inline constexpr const char* kSpeedLabel = "BaudRate";
inline constexpr const char* kTest = "Тест";
inline constexpr const char* kPortSaved = "Параметры порта сохранены";
inline constexpr const char* kPortFine = "Ошибок порта не обнаружено";
inline constexpr const char* kPortFailed = "Ошибка COM порта";
inline constexpr const char* kStatusName = "Состояние порта";  // the status box's accessible name
// The lists' tool tip: which device a port name stands for on this machine.
inline constexpr const char* kDeviceTip = "%1 — устройство %2";
inline constexpr const char* kDeviceLinkTip = "%1 — ссылка %2 на %3";
inline constexpr const char* kDeviceMissing = " (не найдено)";
inline constexpr const char* kPortsFolderTip = "Ссылки COM1…COM10 на устройства — в папке %1";

// Polling period.
inline constexpr const char* kPeriodTitle = "Период измерений";
inline constexpr const char* kPeriodLabel = "Период (с)";
inline constexpr const char* kNotAnInteger = "Введите целое число.";
// Ours: a shorter period would leave a run that never takes a sample.
inline constexpr const char* kPeriodTooShort = "Период должен быть не меньше 1 с.";

// Y-axis limits.
inline constexpr const char* kGridYTitle = "Параметры координат";
inline constexpr const char* kYMaxLabel = "Y Max";
inline constexpr const char* kYMinLabel = "Y Min";
inline constexpr const char* kBadYMax = "Неверный формат ввода Ymax";
inline constexpr const char* kBadYMin = "Неверный формат ввода Ymin";
inline constexpr const char* kYMinNotBelowYMax = "Ошибка Ymin >= Ymax";

// Humidity parameters.
inline constexpr const char* kHumidityTitle = "Параметры влажности";
inline constexpr const char* kWetChannelLabel = "Влажный канал";
inline constexpr const char* kCoefficientLabel1 = "Психрометрический";
inline constexpr const char* kCoefficientLabel2 = "коэффициент (0.6...0.8)";
inline constexpr const char* kPressureLabel = "Атмосферное давление";
inline constexpr const char* kBadCoefficient = "Неверный ввод коэффициента";
// Ours; followed by the range, " (300...1100 гПа)".
inline constexpr const char* kBadPressure = "Неверный ввод давления";
inline constexpr const char* kHectopascal = "гПа";
inline constexpr const char* kHumiditySaved = "Параметры влажности сохранены";
inline constexpr const char* kHumidityStatusName = "Состояние";

// Current-value windows.
inline constexpr const char* kTemperatureTitle = "Текущая температура";
inline constexpr const char* kHumidityValuesTitle = "Текущая влажность";
inline constexpr const char* kChannel = "Канал";  // followed by the channel number 1..10
inline constexpr const char* kChannelOff = "Отключен";
inline constexpr const char* kWetChannel = "Влажный";

// Channel limits (ours).
inline constexpr const char* kLimitsTitle = "Пределы каналов";
inline constexpr const char* kLimitsEnabledColumn = "Канал (вкл.)";
inline constexpr const char* kTemperatureLowColumn = "t мин, °C";
inline constexpr const char* kTemperatureHighColumn = "t макс, °C";
inline constexpr const char* kHumidityLowColumn = "RH мин, %";
inline constexpr const char* kHumidityHighColumn = "RH макс, %";
inline constexpr const char* kTemperatureHysteresis = "Гистерезис температуры, °C";
inline constexpr const char* kHumidityHysteresis = "Гистерезис влажности, %";
inline constexpr const char* kLimitsHint =
    "Пустое поле — нет предела; десятичная точка или запятая.";
inline constexpr const char* kLimitsNotSaved = "Пределы не сохранены: ";

// Psychrometer presets and the ice bulb (ours), in the humidity dialog.
inline constexpr const char* kPsychrometerLabel = "Психрометр";
inline constexpr const char* kPresetAspirated = "Аспирационный психрометр (≥ 2 м/с) — 0,662";
inline constexpr const char* kPresetScreen = "Станционный, естественная вентиляция — 0,8";
inline constexpr const char* kPresetIndoor = "Комнатный, без вентиляции — 1,2";
inline constexpr const char* kPresetOwn = "Свой";
inline constexpr const char* kIceBulb = "Смоченный термометр ниже 0 °C покрыт льдом";

// Web access (ours).
inline constexpr const char* kWebAccessTitle = "Веб-доступ";
inline constexpr const char* kWebAccessOn = "Открыть просмотр в браузере по сети";
inline constexpr const char* kWebAccessPort = "Порт";
inline constexpr const char* kWebAccessLocalOnly = "Только с этого компьютера";
inline constexpr const char* kWebAccessPage = "Адрес страницы";
inline constexpr const char* kWebAccessHint =
    "Только чтение: текущие значения, график и /metrics для Prometheus. Входа по паролю нет.";

// Dew point (ours).
inline constexpr const char* kDewPointValuesTitle = "Текущая точка росы";

// Calibration corrections (ours).
inline constexpr const char* kCorrectionsTitle = "Поправки каналов";
inline constexpr const char* kCorrectionsChannelColumn = "Канал";
inline constexpr const char* kCorrectionsReadingColumn = "Показание, °C";
inline constexpr const char* kCorrectionsValueColumn = "Поправка, °C";
inline constexpr const char* kCorrectionsAddRow = "Добавить строку";
inline constexpr const char* kCorrectionsRemoveRow = "Удалить строку";
inline constexpr const char* kCorrectionsRow = "Строка ";  // followed by the row number
inline constexpr const char* kCorrectionsBadChannel = "номер канала от 1 до 10";
inline constexpr const char* kCorrectionsBadNumber =
    "показание и поправка — числа с десятичной запятой или точкой";
inline constexpr const char* kCorrectionsTwinPoints = "две точки при одном показании";
inline constexpr const char* kCorrectionsReadingRange =
    "показание вне диапазона прибора (больше -1000 и меньше 5000 °C)";
inline constexpr const char* kCorrectionsLimit = "поправка больше ±100 °C";
// A correction this large is rare on a certificate: a typing slip is likelier.
inline constexpr double kCorrectionsUsualLimit = 5.0;
inline constexpr const char* kCorrectionsLargeQuestion =
    "Поправка больше ±5 °C в строках: %1. Сохранить поправки?";
inline constexpr const char* kCorrectionsDeleteAllQuestion =
    "В таблице нет ни одной поправки. Удалить все поправки каналов?";

}  // namespace dialog_text
