#pragma once

#include <QDialog>
#include <functional>

#include "channelcorrections.h"
#include "fileresult.h"
#include "notice.h"

class QTableWidget;

namespace corrections_control {
inline constexpr int kCommand = 32833;  // "Настройка" → "Поправки каналов..."
inline constexpr int kExit = 2;
inline constexpr int kSave = 1000;
inline constexpr int kTable = 1300;
inline constexpr int kAddRow = 1301;
inline constexpr int kRemoveRow = 1302;
}  // namespace corrections_control

// The calibration corrections dialog: a table of certificate points, one
// row each: channel, reading, correction (°C, decimal comma or point).
// "Сохранить" reads every row (an empty row is skipped; a channel outside
// 1..10 or a number that is no number is refused with a message naming the
// row, two points of one channel at one reading with a message naming the
// channel), sorts the points, hands them to save (which writes
// Corrections.ini and puts them in force) and closes; a refusal keeps the
// dialog open with nothing saved.
class CDlgCorrections : public QDialog {
    Q_OBJECT

public:
    using Save = std::function<FileResult(const ChannelCorrections&)>;
    CDlgCorrections(const ChannelCorrections& corrections, Save save, Notice& notice,
                    QWidget* parent = nullptr);
    ~CDlgCorrections() override;

    QTableWidget* Table() const { return table_; }

public slots:
    void OnSave();
    void AddRow();

private:
    void Fill(const ChannelCorrections& corrections);

    Save save_;
    Notice& notice_;
    QTableWidget* table_ = nullptr;
};
