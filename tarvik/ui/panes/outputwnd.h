#pragma once

#include <QWidget>
#include <array>

class COutputList;
class ProgramState;
class QTabWidget;
class QTimer;

// The message pane ("Сообщения"): three tabs of lines, all messages,
// warnings and errors. Nothing writes to the lists directly: a post queues the
// line in the program-wide state, and every 300 ms the pane delivers what
// waits.
// The timer keeps running while the pane is hidden, so nothing is missed.
class COutputWnd : public QWidget {
    Q_OBJECT

public:
    explicit COutputWnd(ProgramState& state, QWidget* parent = nullptr);

    // Timer 10011: appends every waiting line, oldest first, and clears the
    // marks.
    void OnDeliveryTick();

    COutputList* AllMessages() const { return lists_[0]; }
    COutputList* Warnings() const { return lists_[1]; }
    COutputList* Errors() const { return lists_[2]; }

signals:
    // "&Скрыть" in a list's context menu: the frame hides the dock.
    void hideRequested();

private:
    ProgramState& state_;
    QTabWidget* tabs_;
    std::array<COutputList*, 3> lists_{};
    QTimer* deliveryTimer_;
};
