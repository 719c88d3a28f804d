#pragma once

#include <QDialog>
#include <functional>

#include "channelcorrections.h"
#include "fileresult.h"
#include "notice.h"

class QKeyEvent;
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
// row each: channel, reading, correction (°C, decimal comma or point), read
// by the rules the command line's --correction reads them by.
// "Добавить строку" puts the cursor in the new row's channel cell; Enter in
// the table ends an edit and never saves.
// "Сохранить" reads every row (an empty row is skipped; a channel outside
// 1..10, a number that is no number or out of range is refused with a
// message naming the row, two points of one channel at one reading with a
// message naming the channel), asks before it keeps a correction beyond
// ±5 °C or deletes every correction there was, sorts the points, hands them
// to save (which writes Corrections.ini and puts them in force) and closes;
// a refusal or a "no" keeps the dialog open with nothing saved.
class CDlgCorrections : public QDialog {
    Q_OBJECT

public:
    using Save = std::function<FileResult(const ChannelCorrections&)>;
    // A yes-or-no question to the user; true on yes.
    using Ask = std::function<bool(const QString& question)>;
    CDlgCorrections(const ChannelCorrections& corrections, Save save, Ask ask, Notice& notice,
                    QWidget* parent = nullptr);
    ~CDlgCorrections() override;

    QTableWidget* Table() const { return table_; }

public slots:
    void OnSave();
    void AddRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill(const ChannelCorrections& corrections);
    // Says problem for the row (0-based) in a message box.
    void ShowRowProblem(int row, const QString& problem);

    Save save_;
    Ask ask_;
    Notice& notice_;
    QTableWidget* table_ = nullptr;
    bool hadCorrections_ = false;  // what the dialog opened with held points
};
