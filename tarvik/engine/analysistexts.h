#pragma once

// Texts and command numbers of the analysis of what was measured: the
// statistics pane, the two measuring cursors and the chart as a picture.

namespace tarvik_text {

inline constexpr const char* kSaveChartPicture = "Сохранить график как рисунок...";
inline constexpr const char* kSaveChartPicturePrompt =
    "Сохранение видимой части графика в файл PNG или SVG";
inline constexpr const char* kMenuEdit = "Правка";
inline constexpr const char* kCopyChart = "Копировать график\tCtrl+Shift+C";
inline constexpr const char* kCopyChartPrompt = "Копирование графика в буфер обмена";
inline constexpr const char* kCursors = "Курсоры";
inline constexpr const char* kCursorsPrompt = "Два измерительных курсора A и B";
inline constexpr const char* kPicturePattern = "*.png";  // a name ending .svg gives SVG
inline constexpr const char* kPictureSuffix = "png";
inline constexpr const char* kPictureSizeTitle = "Размер рисунка";
inline constexpr const char* kPictureWidth = "Ширина, точек:";
inline constexpr const char* kPictureHeight = "Высота, точек:";
// %1..%3: the smallest and largest side, the most points in millions.
inline constexpr const char* kPictureSizeLimit =
    "Каждая сторона от %1 до %2 точек, всего не больше %3 млн точек";
inline constexpr const char* kPictureNotSaved = "Рисунок не сохранён: ";

inline constexpr const char* kStatisticsPane = "Статистика";
inline constexpr const char* kRangeVisible = "Видимый участок";
inline constexpr const char* kRangeWholeBuffer = "Весь буфер";
inline constexpr const char* kRangeBetweenCursors = "Между курсорами";
inline constexpr const char* kCopy = "Копировать";
// The table's columns, in order.
inline constexpr const char* kStatisticsColumns[] = {
    "Канал", "Отсчётов", "Мин", "Время мин", "Макс", "Время макс", "Среднее", "СКО", "MKT"};
inline constexpr const char* kNoFigure = "—";
inline constexpr const char* kCursorA = "A";
inline constexpr const char* kCursorB = "B";
inline constexpr const char* kCursorDifference = "B − A";
inline constexpr const char* kCursorRate = "/мин";
inline constexpr const char* kCursorSpan = "Δt ";

}  // namespace tarvik_text

namespace tarvik_command {

inline constexpr int kSaveChartPicture = 32813;
inline constexpr int kCopyChart = 32814;
inline constexpr int kCursors = 32815;
inline constexpr int kStatisticsPane = 151;

}  // namespace tarvik_command
